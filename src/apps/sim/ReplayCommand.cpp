/*
 * Takes up a saved match, feeds it the listed throws and pieces and prints the snapshot it arrives
 * at. RunReplayCommand refuses unreadable input, bad die values and a bad board before it builds a
 * Replay. Run then alternates between accepting the next listed throw and settling the held one
 * through PlayHeld, gathering the events of both. Nothing goes to `out` until the replay has
 * succeeded, so a failure leaves only the message on `err`.
 */
#include "apps/sim/ReplayCommand.hpp"

#include <deque>
#include <fstream>
#include <sstream>

#include "engine/Log.hpp"
#include "engine/Random.hpp"
#include "game/board/GameSetting.hpp"
#include "harness/EventLines.hpp"
#include "harness/ModelMatch.hpp"
#include "rules/ComputerPlayer.hpp"
#include "rules/Rules.hpp"
#include "rules/Snapshot.hpp"

namespace quartet {
namespace {

using Side = GameSetting::SideSetting;

// The replay on the rules alone: the listed throws for the side on turn, the listed pieces
// for the next throws that some piece can use, and what plays itself in between.
class Replay {
  public:
    // The board is kept by reference and must outlive the replay; the position is owned and
    // changed in place.
    Replay(const rules::Board& board, rules::Position position, const GameData& saved,
           const ReplayOptions& options)
        : board_(board),
          p_(std::move(position)),
          dice_(options.dice.begin(), options.dice.end()),
          pieces_(options.pieces.begin(), options.pieces.end()) {
        seats_.mode = saved.mode;
        seats_.userColor = saved.thisUserColor;
        seats_.online = saved.mode == GameSetting::FRIENDS || saved.mode == GameSetting::RANDOM;
        // Only AUTO survives as a driver. Every other side becomes LOCAL, remote ones included,
        // since their choices come from the lists here. Names that are no colour are skipped.
        for (const auto& [color, side] : saved.sides)
            if (const auto c = rules::ColorNamed(color))
                seats_.drivers[std::size_t(*c)] = side.driver == Side::AUTO ? Side::AUTO : Side::LOCAL;
    }

    /// Plays until the inputs are used up and the side on turn waits for its own throw or
    /// choice; false (and `error` says why) when an input does not fit.
    bool Run(std::string& error);
    const rules::Events& Events() const { return events_; }
    GameData Snapshot() const { return rules::ToSnapshot(p_, board_, seats_); }

  private:
    bool Computer(rules::Color side) const {
        return seats_.drivers[std::size_t(side)] == Side::AUTO;
    }
    void Add(const rules::Events& more) { events_.insert(events_.end(), more.begin(), more.end()); }
    bool PlayHeld(rules::Color side, bool& waiting, std::string& error);

    const rules::Board& board_;
    rules::Position p_;
    rules::Seats seats_;
    std::deque<int> dice_;
    std::deque<std::string> pieces_;
    engine::Random random_;
    rules::Events events_;
};

// There are three outcomes: true with `waiting` unset means the throw is dealt with, true with it
// set means stop here without error, and false means an input did not fit.
bool Replay::PlayHeld(rules::Color side, bool& waiting, std::string& error) {
    const rules::SideState& s = p_.Side(side);
    // Tested before the list is touched, so a throw no piece can use takes no entry and the listed
    // pieces stay for later throws.
    if (rules::MovablePieces(p_, board_, side).empty()) {
        Add(rules::SettleUnusable(p_, board_, side));
        return true;
    }
    std::optional<int> piece;
    if (!pieces_.empty()) {
        // The name is looked up among the pieces of the side on turn, and removed only once the
        // move is found to be allowed.
        piece = board_.PieceNamed(side, pieces_.front());
        if (!piece || !rules::MayMove(p_, board_, *piece)) {
            error = "piece \"" + pieces_.front() + "\" cannot use the throw of " +
                    std::to_string(s.held) + " for " + std::string(rules::ColorName(side));
            return false;
        }
        pieces_.pop_front();
    } else {
        // With the list used up, the rules may still name a piece; if they name none, the side has
        // a choice to make and the replay waits.
        piece = rules::AutoPiece(p_, board_, side, Computer(side));
    }
    if (piece) {
        Add(rules::Play(p_, board_, *piece));
        return true;
    }
    waiting = true;
    // An ordinary throw may stay open in the resulting snapshot, but one handed over from another
    // side must be given a piece.
    if (!s.handedOver) return true;
    error = "the throw of " + std::to_string(s.held) + " handed over to " +
            std::string(rules::ColorName(side)) + " needs a piece (--pieces) before the turn can settle";
    return false;
}

bool Replay::Run(std::string& error) {
    // Also ends when no side is on turn any more.
    for (int turn = 0; turn < 100000 && p_.turn; ++turn) {
        const rules::Color side = *p_.turn;
        // A held throw comes before any new one. With dice 6 and 3, one round accepts the 6, the
        // next settles it, and only then is the 3 taken. A throw already held in the snapshot is
        // likewise settled first.
        if (p_.Side(side).held > 0) {
            bool waiting = false;
            if (!PlayHeld(side, waiting, error)) return false;
            if (waiting) return true;
            continue;
        }
        if (dice_.empty()) return true;
        // Drawn as the die draws (the help throw counts its tries), then the listed value; a
        // resumed match has no first six.
        rules::DrawThrow(
            p_, board_, side, [this](int lo, int hi) { return random_.Range(lo, hi); }, false);
        Add(rules::AcceptThrow(p_, side, dice_.front()));
        dice_.pop_front();
    }
    return true;
}

}  // namespace

int RunReplayCommand(const ReplayOptions& options, std::ostream& out, std::ostream& err) {
    engine::Logger::SetStderrLevel(engine::LogLevel::Error);
    std::ifstream in(options.snapshotFile);
    if (!in) {
        err << "cannot read " << options.snapshotFile << "\n";
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::string error;
    auto data = GameData::FromJson(text.str(), error);
    if (!data) {
        err << "snapshot refused: " << error << "\n";
        return 1;
    }
    // The whole list is checked up front, so a bad value late in it stops the run before any throw
    // is played.
    for (int v : options.dice)
        if (v < 1 || v > 6) {
            err << "die value " << v << " refused: a throw is 1 to 6\n";
            return 1;
        }
    const rules::Board* board = SharedBoard(options.boardFile);
    if (!board) {
        err << "the board was refused\n";
        return 1;
    }
    // Any value other than PRISON_RULE means classic.
    const rules::Rule rule = options.rule == GameSetting::PRISON_RULE ? rules::Rule::Prison
                                                                       : rules::Rule::Classic;
    // A second check: text that parsed as a snapshot can still be refused as a position on this
    // board.
    auto position = rules::FromSnapshot(*data, *board, rule, error);
    if (!position) {
        err << "snapshot refused: " << error << "\n";
        return 1;
    }
    Replay replay(*board, std::move(*position), *data, options);
    if (!replay.Run(error)) {
        err << error << "\n";
        return 1;
    }
    // Events for which EventLine gives nothing are left out. The snapshot follows them, so it is
    // the last thing written with or without events.
    if (options.events)
        for (const rules::Event& e : replay.Events())
            if (auto line = EventLine(e, *board)) out << line->dump() << "\n";
    out << replay.Snapshot().ToJson() << "\n";
    return 0;
}

}  // namespace quartet
