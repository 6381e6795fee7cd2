/*
 * Picks the piece a side moves with its throw, by fixed tests on the current position. AutoPiece
 * gathers the movable pieces, settles the trivial cases itself and hands a computer's choice to
 * RuledPiece, which runs its tests in order of priority and then falls back on a score. The tests
 * share Chooser, a bundle of references built for one decision, and nothing is kept between calls.
 * The order of the movable list matters, as the yes-or-no tests take the first piece that passes.
 */
#include "rules/ComputerPlayer.hpp"

#include <string>

#include "rules/Rules.hpp"

namespace quartet::rules {
namespace {

// One decision: the position and the side it is made for.
struct Chooser {
    // These are references, so a Chooser must not outlive the position, board and trace it was
    // built from.
    const Position& p;
    const Board& b;
    Color side;
    const ChoiceTrace& trace;

    void Say(const std::string& line) const {
        if (trace) trace(line);
    }
    Color ColorOf(int piece) const { return SideOf(piece); }
    int CellOf(int piece) const { return p.CellOf(piece); }
    bool OnOwnColour(int piece) const { return b.Cell(CellOf(piece)).tag == ColorOf(piece); }
    int MaxHere(int piece) const { return b.LimitsOf(CellOf(piece), side, p.rule).max; }
    bool HasOpponent(int cell, int piece) const {
        for (int other : p.Stack(cell))
            if (ColorOf(other) != ColorOf(piece)) return true;
        return false;
    }
    bool TopIsOpponent(int cell, int piece) const {
        const auto top = p.Top(cell);
        return top && ColorOf(*top) != ColorOf(piece);
    }
    // The cell `steps` steps ahead along the piece's way; -1 when the way ends first.
    int Target(int piece, int steps) const {
        int cell = CellOf(piece);
        for (int i = 0; i < steps && cell >= 0; ++i) cell = b.Next(cell, ColorOf(piece));
        return cell;
    }
    // Follows `prev` back from the piece's cell without testing that cell itself. A `howFar` of
    // zero or less gives false, as does a path that ends before an opponent is met.
    bool IsFollowed(int piece, int howFar) const {
        int cell = CellOf(piece);
        for (int i = 0; i < howFar && cell >= 0; ++i) {
            cell = b.Cell(cell).prev;
            if (cell >= 0 && HasOpponent(cell, piece)) return true;
        }
        return false;
    }

    // List order decides: a capture found early is returned before a later piece on its own colour
    // can end the search.
    std::optional<int> Catching(const std::vector<int>& movable) const {
        for (int piece : movable) {
            if (OnOwnColour(piece)) return std::nullopt;
            const int target = Target(piece, StepsFor(p, b, piece));
            // A star, or a stack of two or more, is no capture even with an opponent on top. The
            // count of one makes the top piece the sole occupant.
            if (target >= 0 && !b.Cell(target).star && p.CountOn(target) == 1 &&
                TopIsOpponent(target, piece))
                return piece;
        }
        return std::nullopt;
    }
    std::optional<int> First(const std::vector<int>& movable, auto&& test) const {
        for (int piece : movable)
            if (test(piece)) return piece;
        return std::nullopt;
    }
    // A piece passes on its own colour where the limit is 6, or anywhere with a limit of 5 or less
    // that its steps match exactly. With a limit of 3, three steps pass and two do not.
    bool Completes(int piece) const {
        const int m = MaxHere(piece);
        return (OnOwnColour(piece) && m == 6) || (m <= 5 && m == StepsFor(p, b, piece));
    }
    int Score(int piece, std::vector<int>& danger, std::vector<int>& follow) const;
    std::optional<int> Preferred(const std::vector<int>& movable) const;
};

// Adds or takes a point for each trait and appends the piece to `danger` or `follow`, which
// Preferred keeps across pieces to settle ties. The score changes inside the arguments of `says`,
// so those calls count even when no trace is set.
int Chooser::Score(int piece, std::vector<int>& danger, std::vector<int>& follow) const {
    const std::string name = b.PieceName(piece);
    const auto says = [&](const char* what, int score) { Say(name + what + std::to_string(score)); };
    const int cell = CellOf(piece);
    const bool onStar = b.Cell(cell).star;
    const int m = MaxHere(piece);
    const int steps = StepsFor(p, b, piece);
    int score = 0;
    if (!onStar && m >= 6 && IsFollowed(piece, 6)) {
        danger.push_back(piece);
        says(" is in danger range: ", ++score);
    }
    if (p.IsTrapped(piece)) says(" is trapped: ", ++score);
    // The star is tested first, so joining an own piece on a star gains a point instead of losing
    // one. A way that ends before the target changes nothing.
    if (const int target = Target(piece, steps); target >= 0) {
        bool landsOnMine = false;
        for (int other : p.Stack(target)) landsOnMine |= ColorOf(other) == ColorOf(piece);
        if (b.Cell(target).star)
            says(" will land on a star: ", ++score);
        else if (landsOnMine)
            says(" will land on my piece: ", --score);
    }
    bool onTrapped = false;
    const std::vector<int> here = p.Stack(cell);
    // The loop stops below the top piece, so a trapped opponent counts only when something lies
    // over it.
    for (std::size_t k = 0; k + 1 < here.size(); ++k)
        onTrapped |= ColorOf(here[k]) != ColorOf(piece) && p.IsTrapped(here[k]);
    if (onTrapped)
        says(" is sitting on a piece: ", --score);
    else
        ++score;
    if (!OnOwnColour(piece) && m >= 6) {
        bool beforeReach = false;
        int ahead = cell;
        // Looks only at the cells between the piece and its target: with 4 steps, the three cells
        // ahead. Trapped opponents do not count.
        for (int k = 1; k <= steps - 1 && ahead >= 0; ++k) {
            ahead = b.Next(ahead, ColorOf(piece));
            if (ahead < 0) break;
            for (int other : p.Stack(ahead))
                beforeReach |= ColorOf(other) != ColorOf(piece) && !p.IsTrapped(other);
        }
        if (beforeReach) Say(name + " there is a piece before reach");
        // The window behind shrinks as the steps grow: 2 steps check four cells back, 6 steps
        // check none.
        const bool followed = IsFollowed(piece, 6 - steps);
        if (followed || beforeReach) {
            // Being followed off a star gains the point even when an opponent also stands before
            // the target.
            if (followed && !onStar)
                says(" not on a star and followed: ", ++score);
            else
                says(" should not follow a piece: ", --score);
        } else {
            // Advances before testing, so with 3 steps up to nine cells ahead are searched. When
            // the way ends, the walker stays on its last cell. The break keeps the gain to one
            // point and one entry in `follow`.
            int walker = cell;
            for (int k = 0; k < steps + 6; ++k) {
                if (const int next = b.Next(walker, ColorOf(piece)); next >= 0) walker = next;
                if (!b.Cell(walker).star && p.CountOn(walker) >= 1 && TopIsOpponent(walker, piece)) {
                    follow.push_back(piece);
                    says(" can follow a piece: ", ++score);
                    break;
                }
            }
        }
    }
    if (OnOwnColour(piece)) says(" at entry: ", ++score);
    return score;
}

std::optional<int> Chooser::Preferred(const std::vector<int>& movable) const {
    Say("GetPreferedPiece");
    int best = 0;
    std::optional<int> choice;
    // Score fills these before the comparison below, so the current piece can already be the last
    // entry. If two pieces both score 2 and only the second is in danger, the second is chosen;
    // with both lists empty the first stays.
    std::vector<int> danger, follow;
    for (int piece : movable) {
        Say("Checking for: " + b.PieceName(piece));
        const int score = Score(piece, danger, follow);
        Say(b.PieceName(piece) + " pts: " + std::to_string(score) + " vs " + std::to_string(best));
        // The first piece is taken whatever its score, so a list of negative scores still yields a
        // choice.
        if (!choice || score > best) {
            choice = piece;
            best = score;
        } else if (score == best) {
            // A tie goes to the piece most recently found in danger, else the one most
            // recently found able to follow another.
            if (!danger.empty())
                choice = danger.back();
            else if (!follow.empty())
                choice = follow.back();
        }
    }
    return choice;
}

bool AreAlike(const Position& p, const Board& b, const std::vector<int>& movable) {
    bool allYard = true, sameCell = true;
    for (int piece : movable) {
        allYard = allYard && b.Cell(p.CellOf(piece)).yard;
        sameCell = sameCell && p.CellOf(piece) == p.CellOf(movable.front());
    }
    return allYard || sameCell;
}

}  // namespace

std::optional<int> GetCatchingPiece(const Position& p, const Board& b, Color side,
                                    const std::vector<int>& movable) {
    // The empty trace is a temporary that lives to the end of this expression, long enough for the
    // call.
    return Chooser{p, b, side, {}}.Catching(movable);
}

bool IsPieceFollowed(const Position& p, const Board& b, int piece, int howFar) {
    return Chooser{p, b, SideOf(piece), {}}.IsFollowed(piece, howFar);
}

std::optional<int> RuledPiece(const Position& p, const Board& b, Color side,
                              const std::vector<int>& movable, const ChoiceTrace& trace) {
    if (movable.empty()) return std::nullopt;
    const Chooser c{p, b, side, trace};
    // The order of these tests is their priority. Scoring, and the trace lines it writes, come
    // only when none of them has picked a piece.
    if (auto piece = c.Catching(movable)) return piece;
    if (auto piece = c.First(movable, [&](int x) { return b.Cell(p.CellOf(x)).yard; }))
        return piece;
    if (auto piece = c.First(movable, [&](int x) { return IsCaught(p, b, x); })) return piece;
    if (auto piece = c.First(movable, [&](int x) { return c.Completes(x); })) return piece;
    if (auto piece = c.Preferred(movable)) return piece;
    return movable.front();
}

std::optional<int> AutoPiece(const Position& p, const Board& b, Color side, bool computerChooses,
                             const ChoiceTrace& trace) {
    const std::vector<int> movable = MovablePieces(p, b, side);
    if (movable.empty()) return std::nullopt;
    // A lone piece is returned before the computer's rules run, so the trace receives nothing for
    // it.
    if (movable.size() == 1) return movable.front();
    if (computerChooses) return RuledPiece(p, b, side, movable, trace);
    if (AreAlike(p, b, movable)) return movable.front();
    return std::nullopt;
}

}  // namespace quartet::rules
