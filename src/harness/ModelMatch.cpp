/*
 * Plays a match by calling the rules directly on a position, with a running sum of seconds in
 * place of frames. Turn obtains a throw, chooses a piece and plays it; the rules change the
 * position and return events, and Apply turns those into counts, time and the pass callback. A
 * match holds its board by reference, so the board must outlive it; SharedBoard provides for that
 * with a cache kept for the whole process.
 */
#include "harness/ModelMatch.hpp"

#include <algorithm>
#include <map>
#include <mutex>

#include "game/board/GameSetting.hpp"
#include "game/scenes/GameScene.hpp"
#include "rules/ComputerPlayer.hpp"
#include "rules/Rules.hpp"

namespace quartet {
namespace {

using namespace rules;
using Side = GameSetting::SideSetting;

// What the board takes to show a turn: the wait before a throw, the roll, the face, and a
// step or leap of the walk.
constexpr double kThrowWait = 1.0, kRoll = 0.6, kFace = 0.5, kStep = 0.12, kLeap = 0.05;

}  // namespace

std::optional<int> PersonsPiece(const Position& position, const Board& board, Color side) {
    std::optional<TapAnswer> offered;
    std::optional<int> offeredCell;
    if (const auto automatic = AutoPiece(position, board, side, false)) {
        const int cell = position.CellOf(*automatic);
        const TapAnswer answer = TapCell(position, board, cell);
        // A tap that yields a move without a choice settles it; the ruled choice below is not
        // consulted.
        if (answer.move && !answer.choose) return answer.move;
        // Where the tap offers a choice, the answer is kept, because the ruled piece may stand on
        // the same cell and the position has not changed since.
        if (answer.choose) {
            offered = answer;
            offeredCell = cell;
        }
    }
    const auto ruled = RuledPiece(position, board, side, MovablePieces(position, board, side));
    if (!ruled) return std::nullopt;
    const int cell = position.CellOf(*ruled);
    const TapAnswer answer = offeredCell == cell ? *offered : TapCell(position, board, cell);
    if (!answer.choose) return answer.move;
    // A choice names two pieces, `move` and `choose`. With move 4 and choose 5, a ruled piece 4
    // gives 4 and a ruled piece 5 gives 5.
    return *ruled == *answer.move ? answer.move : answer.choose;
}

ModelMatch::ModelMatch(const Board& board, const MatchSetup& setup)
    : board_(board), setup_(setup), random_(setup.seed) {
    std::array<bool, kSides> playing{};
    const int players = std::clamp(setup.players, 2, 4);
    for (const auto& name : GameSetting::OfflinePartners("red", players))
        playing[std::size_t(*ColorNamed(name))] = true;
    // Set by itself, so red plays whether or not the list of partners names it.
    playing[std::size_t(Color::Red)] = true;
    position_ = Position::Start(board, playing, setup.rule == 1 ? Rule::Prison : Rule::Classic);
    seats_.mode = setup.mode;
    seats_.userColor = "red";
    for (Color c : kColors) {
        person_[std::size_t(c)] = setup.mode == GameSetting::LOCAL || c == Color::Red;
        seats_.drivers[std::size_t(c)] = person_[std::size_t(c)] ? Side::LOCAL : Side::AUTO;
    }
}

GameData ModelMatch::Snapshot() const {
    return ToSnapshot(position_, board_, seats_);
}

// The position has already changed when this runs. A handed-over throw costs just its face, 0.5 s,
// where a rolled one costs 1.1 s. With the wait Turn adds, a rolled throw followed by four steps
// takes 1.0 + 1.1 + 0.48 = 2.58 s.
void ModelMatch::Apply(const Events& events) {
    bool passed = false;
    for (const Event& e : events) {
        switch (e.kind) {
            case EventKind::Throw:
                ++throws_;
                seconds_ += e.flag ? kFace : kRoll + kFace;
                break;
            case EventKind::Capture:
                ++captures_;
                break;
            case EventKind::Handover:
                ++transfers_;
                break;
            case EventKind::Step:
                seconds_ += kStep;
                break;
            case EventKind::Leap:
                seconds_ += kLeap;
                break;
            case EventKind::Pass:
                passed = true;
                break;
            default:
                break;
        }
    }
    // Called after the loop, so a batch reports its pass once, with the board as it stands after
    // the whole batch.
    if (passed && onPass) onPass(Snapshot().ToJson());
}

bool ModelMatch::Turn() {
    if (Ended() || stuck_ || seconds_ >= setup_.maxGameSeconds) return false;
    if (!position_.turn) {
        stuck_ = true;
        return false;
    }
    const Color side = *position_.turn;
    // A side that already holds a throw goes straight to its move, with no wait and no draw.
    if (position_.Side(side).held <= 0) {
        seconds_ += kThrowWait;
        const auto drawn = DrawThrow(
            position_, board_, side, [this](int lo, int hi) { return random_.Range(lo, hi); },
            false);
        Apply(AcceptThrow(position_, side, drawn.value));
    }
    if (MovablePieces(position_, board_, side).empty()) {
        Apply(SettleUnusable(position_, board_, side));
        return true;
    }
    const auto piece = person_[std::size_t(side)] ? PersonsPiece(position_, board_, side)
                                                  : AutoPiece(position_, board_, side, true);
    const Events events = piece ? Play(position_, board_, *piece) : Events{};
    // No piece, or a play without events, would leave the position as it was and repeat for ever
    // in PlayModelMatch, so the match is marked stuck.
    if (events.empty()) {
        stuck_ = true;
        return false;
    }
    Apply(events);
    return true;
}

MatchResult ModelMatch::Result() const {
    MatchResult result;
    result.seed = setup_.seed;
    result.players = setup_.players;
    result.rule = setup_.rule;
    for (Color c : position_.ranking) result.ranking.emplace_back(ColorName(c));
    result.throws = throws_;
    result.captures = captures_;
    result.transfers = transfers_;
    result.gameSeconds = seconds_;
    // True for a match that ran out of time as well as for one that could not go on.
    result.stuck = !Ended();
    result.lastSnapshot = Snapshot().ToJson();
    return result;
}

const Board* SharedBoard(const std::string& path) {
    // Matches on many threads share the boards.
    static std::mutex mutex;
    // Map entries keep their address when others are added, and none is erased, so the returned
    // pointers stay valid.
    static std::map<std::string, std::optional<Board>> boards;
    const std::string file = path.empty() ? BoardData::DefaultPath() : path;
    // Held while the file loads too: a second thread asking for the same board waits for the
    // result instead of reading it again.
    std::lock_guard lock(mutex);
    auto [it, fresh] = boards.try_emplace(file);
    // A refused file leaves an empty entry behind, so later calls answer nullptr without another
    // read.
    if (fresh) {
        std::string error;
        if (auto data = LoadCheckedBoard(file, error)) it->second = Board::From(*data, error);
    }
    return it->second ? &*it->second : nullptr;
}

MatchResult PlayModelMatch(const MatchSetup& setup, std::function<void(const std::string&)> onPass) {
    const Board* board = SharedBoard(setup.boardFile);
    if (!board) {
        MatchResult refused;
        refused.boardRefused = true;
        return refused;
    }
    ModelMatch match(*board, setup);
    match.onPass = std::move(onPass);
    while (match.Turn()) {
    }
    return match.Result();
}

}  // namespace quartet
