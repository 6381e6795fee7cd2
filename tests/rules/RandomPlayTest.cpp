// Whole matches of random legal play, seed by seed, with sides leaving and joining between
// throws: every position on the way keeps its shape and resumes from its snapshot as it was,
// a handed-over throw is never handed on, and every match ends.
#include <gtest/gtest.h>

#include <cstdint>

#include "RulesKit.hpp"
#include "rules/ComputerPlayer.hpp"
#include "rules/Rules.hpp"
#include "rules/Snapshot.hpp"

namespace rulestest {
namespace {

// A tiny deterministic generator (SplitMix64): the same seed, the same match everywhere.
class Dice {
  public:
    explicit Dice(std::uint64_t seed) : state_(seed) {}
    std::uint64_t Next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    /// A uniform integer in [lo, hi).
    int Range(int lo, int hi) { return lo + int(Next() % std::uint64_t(hi - lo)); }
    bool OneIn(int n) { return Range(0, n) == 0; }

  private:
    std::uint64_t state_;
};

// A saved position resumes with fresh help-throw counts, and with finished sides' pieces back
// in their yards (they are left out of the snapshot and take no further part).
Position AsResumed(Position p, const Board& b) {
    for (SideState& s : p.sides) s.tries = 0;
    for (Color c : p.ranking)
        if (!p.Side(c).playing)
            for (int k = 1; k <= kPiecesPerSide; ++k) p.PutOnTop(P(c, k), b.Yard(P(c, k)));
    return p;
}

// What is wrong with `p` or, while the match goes on, with its resumed snapshot; empty when
// nothing is.
std::string Check(const Position& p, const Board& b) {
    if (std::string why = Unsound(p, b); !why.empty()) return why;
    if (p.Over()) return "";  // an ended match is shown, not resumed
    const quartet::GameData saved = ToSnapshot(p, b, Seats{});
    std::string error;
    const auto resumed = FromSnapshot(saved, b, p.rule, error);
    if (!resumed) return "its snapshot is refused: " + error + "\n" + saved.ToJson();
    if (AsResumed(*resumed, b) != AsResumed(p, b))
        return "its snapshot resumes to another position: " + saved.ToJson();
    return "";
}

// Between throws a side may leave (while three or more play) or come back; more often while
// play is due to resume after a handover, and then mostly the side it is due to resume with.
// True when a side left.
bool MaybeAddOrRemove(Position& p, const Board& b, Dice& dice) {
    if (!dice.OneIn(p.nextTurn ? 3 : 25)) return false;
    const Color c =
        p.nextTurn && dice.OneIn(2) ? *p.nextTurn : kColors[std::size_t(dice.Range(0, kSides))];
    Events events;
    if (p.InMatch(c) && p.SidesLeft() >= 3) return SetPlaying(p, b, c, false, events);
    if (!p.Side(c).playing && !p.IsRanked(c)) SetPlaying(p, b, c, true, events);
    return false;
}

struct Played {
    int throws = 0;
    int handovers = 0;
    int leavesWhileDue = 0;  // sides that left while play was due to resume after a handover
    std::string fault;
};

Played PlayOut(std::uint64_t seed) {
    const Board& b = Classic();
    Dice dice(seed);
    std::array<bool, kSides> playing{};
    const int players = 2 + int(seed % 3);
    for (int k = 0; k < players; ++k) playing[std::size_t((k * 2 + int(seed / 3)) % kSides)] = true;
    if (players == 4) playing.fill(true);
    Position p = Position::Start(b, playing, seed % 4 == 0 ? Rule::Prison : Rule::Classic);
    const bool firstSix = seed % 5 == 0;
    Played played;
    const auto fail = [&](const std::string& why) {
        played.fault = "seed " + std::to_string(seed) + ", throw " + std::to_string(played.throws) +
                       ": " + why;
        return played;
    };
    while (!p.Over()) {
        if (played.throws > 20000) return fail("the match does not end");
        if (!p.turn) return fail("no side is on turn");
        const Color side = *p.turn;
        if (p.Side(side).held == 0) {
            if (played.throws < 400) {
                const bool due = p.nextTurn.has_value();
                if (MaybeAddOrRemove(p, b, dice) && due) ++played.leavesWhileDue;
                if (std::string why = Check(p, b); !why.empty()) return fail(why);
                if (p.turn != side) continue;
            }
            const auto range = [&](int lo, int hi) { return dice.Range(lo, hi); };
            const Drawn drawn = DrawThrow(p, b, side, range, firstSix);
            if (AcceptThrow(p, side, drawn.value).empty()) return fail("a throw is refused");
            ++played.throws;
            if (std::string why = Check(p, b); !why.empty()) return fail(why);
        }
        const std::vector<int> movable = MovablePieces(p, b, side);
        if (movable.empty()) {
            const bool handed = p.Side(side).handedOver;
            const Events events = SettleUnusable(p, b, side);
            if (events.empty()) return fail("an unusable throw is not settled");
            if (events.front().kind == EventKind::Handover && handed)
                return fail("a handed-over throw is handed on");
            played.handovers += events.front().kind == EventKind::Handover;
        } else {
            const int piece = dice.OneIn(2)
                                  ? movable[std::size_t(dice.Range(0, int(movable.size())))]
                                  : *AutoPiece(p, b, side, true);
            if (Play(p, b, piece).empty()) return fail("a movable piece does not move");
        }
        if (std::string why = Check(p, b); !why.empty()) return fail(why);
    }
    if (p.ranking.size() < 2) return fail("the match ended with fewer than two ranked");
    return played;
}

TEST(RandomPlay, KeepsEveryPositionSoundAndResumableAndEndsEveryMatch) {
    Played all;
    for (std::uint64_t seed = 1; seed <= 300; ++seed) {
        const Played played = PlayOut(seed);
        ASSERT_EQ(played.fault, "");
        all.throws += played.throws;
        all.handovers += played.handovers;
        all.leavesWhileDue += played.leavesWhileDue;
    }
    // Enough of what is hard to get right happened to tell something.
    EXPECT_GT(all.throws, 300 * 100);
    EXPECT_GT(all.handovers, 300);
    EXPECT_GT(all.leavesWhileDue, 10);
    RecordProperty("throws", all.throws);
    RecordProperty("handovers", all.handovers);
    RecordProperty("leavesWhileDue", all.leavesWhileDue);
}

}  // namespace
}  // namespace rulestest
