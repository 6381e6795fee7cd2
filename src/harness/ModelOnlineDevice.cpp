/*
 * Plays one device's part in an online match on the rules alone. A frame first runs the world,
 * then sends writes that are due again, then steps the match as far as it can go: the own side
 * draws and picks, while remote sides replay the throws and moves delivered for them. Each side
 * has its lists of entries and two counters of how many have been applied; comparing them tells
 * what to replay next and whether the device is waiting or behind. Events of the rules pass
 * through React, which mirrors them into the game state and finishes the match. Nothing is stepped
 * until Open has set the board.
 */
#include "harness/ModelOnlineDevice.hpp"

#include "engine/Log.hpp"
#include "game/online/PlayLists.hpp"
#include "game/online/RoomEnd.hpp"
#include "game/online/Rooms.hpp"
#include "game/online/Utils.hpp"
#include "harness/ModelMatch.hpp"
#include "rules/Rules.hpp"
#include "rules/Snapshot.hpp"

namespace quartet {

using namespace rules;
using game::online::PlayData;
using game::online::RoomData;
using Json = nlohmann::ordered_json;

namespace {

std::string Name(Color c) {
    return std::string(ColorName(c));
}

}  // namespace

ModelOnlineDevice::ModelOnlineDevice(
    const OnlineDeviceSetup& setup,
    const std::function<WorldServices(engine::Runtime&)>& makeServices)
    : HeadlessDevice(setup, makeServices) {}

ModelOnlineDevice::~ModelOnlineDevice() {
    // The listeners hold `this`, so they are taken down while the device still exists.
    Game().onlineController.DestroyPlayListeners();
}

bool ModelOnlineDevice::Open() {
    GameState& game = Game();
    const GameSetting& setting = game.gameSetting;
    const auto me = ColorNamed(setting.thisUserColor.value_or(""));
    // A match is started here from its opening position, so a state that carries saved game data
    // is turned down. Both refusals come before the room list is stopped, so a false answer leaves
    // it running.
    if (game.currentRoomData.IsEmpty() || !me || setting.currentGameData) return false;
    board_ = SharedBoard("");
    if (!board_) return false;
    me_ = *me;
    std::array<bool, kSides> playing{};
    for (Color c : kColors) playing[std::size_t(c)] = setting.IsPlaying(Name(c));
    // Online matches follow the classic rule, and start on the turn the room's seats give.
    position_ = Position::Start(*board_, playing, Rule::Classic);
    position_.turn = ColorNamed(game.diceController.turn);
    // The first throw of a side in a match this device has just made is a six.
    firstSix_ = setting.newGame;
    // The own lists exist from the start, since RecordThrow and RecordMove append to them
    // unchecked. A remote side's stay unset until its first delivery, which StepRemote and
    // WaitingForOthers tell apart from empty lists.
    entries_[std::size_t(me_)].emplace();
    // The home screen stops its room list when the match replaces it.
    game::online::DestroyRoomListeners(game);
    for (Color c : kColors) {
        if (!playing[std::size_t(c)] || !Remote(c)) continue;
        const std::string path = game::online::Utils::SeatPath(RoomId(), Name(c), "playData");
        game.onlineController.ListenForPlayUpdates(
            path, [this, c](const PlayData& delivery) { Deliver(c, delivery); });
    }
    // Has to be set before the save, which does nothing while no game is on.
    game.gameController.onGame = true;
    SaveSnapshot();
    Frame();
    return true;
}

// A delivery replaces both lists whole, while the applied counters stay. With two throws applied,
// a delivery of 6, 3, 5 makes the 5 at index 2 the next to replay.
void ModelOnlineDevice::Deliver(Color side, const PlayData& delivery) {
    auto& entries = entries_[std::size_t(side)];
    if (game::online::KeepsDelivered(Name(side), entries.has_value(), delivery)) return;
    Entries taken;
    // An out-of-range value is stored as 0 instead of being dropped, so the entries after it keep
    // their index. An unknown piece name becomes -1 below for the same reason.
    for (const int value : delivery.DiceVals.value_or(std::vector<std::int32_t>{}))
        taken.throws.push_back(std::int8_t(value >= 1 && value <= 6 ? value : 0));
    for (const auto& name : delivery.PieceVals.value_or(std::vector<std::string>{}))
        taken.moves.push_back(std::int8_t(board_->PieceNamed(side, name).value_or(-1)));
    entries = std::move(taken);
}

void ModelOnlineDevice::Frame() {
    HeadlessDevice::Frame();
    if (!board_) return;
    const double now = Runtime().time().time;
    if (retryThrows_ && now >= *retryThrows_) Write(false);
    if (retryMoves_ && now >= *retryMoves_) Write(true);
    // Several turns can be played in a single frame. The end is tested before each step because
    // React may have finished the match in the last one.
    while (!Ended() && Step()) {
    }
}

bool ModelOnlineDevice::Ended() const {
    return board_ && !Game().gameController.onGame;
}

bool ModelOnlineDevice::Step() {
    if (!position_.turn) return false;
    const Color side = *position_.turn;
    return Remote(side) ? StepRemote(side) : StepMine();
}

// Makes one step of the own side: a throw, the settling of a throw no piece can use, or a move.
// False means nothing changed, which ends the frame's loop.
bool ModelOnlineDevice::StepMine() {
    if (position_.Side(me_).held <= 0) {
        auto& random = Runtime().random();
        const Drawn drawn = DrawThrow(
            position_, *board_, me_, [&random](int lo, int hi) { return random.Range(lo, hi); },
            firstSix_);
        const Events events = AcceptThrow(position_, me_, drawn.value);
        if (events.empty()) return false;
        React(events, me_);
        RecordThrow(drawn.value);
        return true;
    }
    if (MovablePieces(position_, *board_, me_).empty()) {
        React(SettleUnusable(position_, *board_, me_), me_);
        return true;
    }
    const auto piece = PersonsPiece(position_, *board_, me_);
    const Events events = piece ? Play(position_, *board_, *piece) : Events{};
    if (events.empty()) return false;
    // Recorded before React, so the snapshot React saves at a pass already counts this move, and
    // the write is under way before React can finish the match.
    RecordMove(*piece);
    React(events, me_);
    return true;
}

bool ModelOnlineDevice::StepRemote(Color side) {
    const std::size_t i = std::size_t(side);
    // No document delivered yet: the side's throws are not replayed until one comes.
    if (!entries_[i]) return false;
    const Entries& delivered = *entries_[i];
    if (position_.Side(side).held <= 0) {
        const std::size_t next = appliedThrows_[i];
        // Nothing further has been delivered; the next delivery lets the replay go on.
        if (next >= delivered.throws.size()) return false;
        const int value = delivered.throws[next];
        const Events events = AcceptThrow(position_, side, value);
        // The counter stays put, so the same entry is tried again in later frames and a new
        // delivery can still replace it.
        if (events.empty()) {
            Refuse("throw " + std::to_string(next), side);
            return false;
        }
        ++appliedThrows_[i];
        React(events, side);
        return true;
    }
    // A throw no piece can use is settled here, without waiting.
    if (MovablePieces(position_, *board_, side).empty()) {
        // No move entry is used up, matching StepMine, which records no move for an unusable
        // throw.
        React(SettleUnusable(position_, *board_, side), side);
        return true;
    }
    const std::size_t next = appliedMoves_[i];
    if (next >= delivered.moves.size()) return false;
    const int piece = delivered.moves[next];
    const Events events = piece >= 0 ? Play(position_, *board_, piece) : Events{};
    if (events.empty()) {
        Refuse("move " + std::to_string(next), side);
        return false;
    }
    // Counted before React: if the move hands a throw to this device's side, React records it and
    // saves a snapshot, which must already hold this move as applied.
    ++appliedMoves_[i];
    React(events, side);
    return true;
}

// The same entry is refused again frame after frame, so the message is logged just when it differs
// from the last one.
void ModelOnlineDevice::Refuse(const std::string& entry, Color side) {
    const std::string what = "recorded " + entry + " of " + Name(side);
    if (refused_ != what) engine::LogError(what + " cannot be replayed; waiting");
    refused_ = what;
}

// Carries the events into the room's state, the callbacks and the counters, then copies turn and
// ranking from the position, which the rules have already changed. `mover` is the side whose step
// caused the events, which may differ from the side of a single event.
void ModelOnlineDevice::React(const Events& events, Color mover) {
    GameState& game = Game();
    RoomData& room = game.currentRoomData;
    bool passed = false;
    for (const Event& e : events) {
        if (e.kind == EventKind::Pass && room.State != RoomData::OVER) {
            room.State = RoomData::ONGOING;
            passed = true;
        }
        if ((e.kind == EventKind::Step || e.kind == EventKind::Leap) && onWalkStep) onWalkStep();
        if (e.kind != EventKind::Throw) continue;
        ++throws_;
        if (onThrow) onThrow(Name(e.side), e.flag);
        if (!e.flag) continue;
        // A handed-over throw: its receiver's own device records it as a throw of its own,
        // so every other device counts it as applied and does not replay it a second time.
        if (e.side == me_)
            RecordThrow(e.value);
        else
            ++appliedThrows_[std::size_t(e.side)];
    }
    game.diceController.turn = position_.turn ? Name(*position_.turn) : "";
    game.gameSetting.rankingList.clear();
    for (Color c : position_.ranking) game.gameSetting.rankingList.push_back(Name(c));
    // Clearing onGame stops the stepping and later snapshots. `finished_` follows when the room's
    // end has been dealt with, and until then WaitingForOthers answers true.
    if (position_.Over()) {
        game.gameController.onGame = false;
        room.State = RoomData::OVER;
        game::online::FinishOnlineMatch(game, [this] { finished_ = true; });
        return;
    }
    // A pass made by a remote side is not saved from here.
    if (passed && mover == me_) SaveSnapshot();
}

// List and counter grow together, so for the own side the applied count equals the length of the
// list.
void ModelOnlineDevice::RecordThrow(int value) {
    entries_[std::size_t(me_)]->throws.push_back(std::int8_t(value));
    ++appliedThrows_[std::size_t(me_)];
    Write(false);
    SaveSnapshot();
}

void ModelOnlineDevice::RecordMove(int piece) {
    entries_[std::size_t(me_)]->moves.push_back(std::int8_t(piece));
    ++appliedMoves_[std::size_t(me_)];
    Write(true);
}

// Sends the whole list, not just the newest entry, so one write makes up for an earlier one that
// did not get through. If three throws await a retry and a fourth is made, its write carries all
// four and the reset cancels the retry.
void ModelOnlineDevice::Write(bool moves) {
    (moves ? retryMoves_ : retryThrows_).reset();
    const Entries& mine = *entries_[std::size_t(me_)];
    protocol::Value list = protocol::Value::array();
    if (moves)
        for (const int piece : mine.moves) list.push_back(board_->PieceName(piece));
    else
        for (const int value : mine.throws) list.push_back(value);
    game::online::WritePlayList(
        Game(), Name(me_), moves ? "PieceVals" : "DiceVals", std::move(list),
        [this, moves](const game::online::PlayWriteEnd& end) {
            // The retry is kept as a due time on the game clock, which Frame compares with the
            // current time.
            if (end.retryIn) {
                (moves ? retryMoves_ : retryThrows_) = Runtime().time().time + *end.retryIn;
                return;
            }
            // The match scene saves the board once its move is stored (or refused).
            if (moves) SaveSnapshot();
        });
}

void ModelOnlineDevice::SaveSnapshot() {
    GameState& game = Game();
    // A write answered after the match has ended must not save the board again.
    if (!game.gameController.onGame) return;
    const GameSetting& setting = game.gameSetting;
    Seats seats;
    seats.mode = setting.mode;
    seats.userColor = setting.thisUserColor;
    seats.online = true;
    for (Color c : kColors) {
        const std::size_t i = std::size_t(Index(c));
        if (const int* driver = setting.sideSetting.modeMap.Find(Name(c)))
            seats.drivers[i] = *driver;
        // The counts travel with the position, so the snapshot tells which entries its board
        // already contains.
        seats.appliedThrows[i] = appliedThrows_[i];
        seats.appliedMoves[i] = appliedMoves_[i];
    }
    game::online::UpdateRoomGameData(game, ToSnapshot(position_, *board_, seats).ToJson());
}

bool ModelOnlineDevice::WaitingForOthers() const {
    if (!board_) return false;
    // Over: only the service's answers to the room's end move it on.
    if (Ended()) return !finished_;
    // A pending retry comes due by the clock, so frames alone still move this device on.
    if (retryThrows_ || retryMoves_ || !position_.turn) return false;
    const Color side = *position_.turn;
    const std::size_t i = std::size_t(side);
    if (!Remote(side)) return false;
    if (!entries_[i]) return true;
    // The applied count can exceed the list, because React counts a handed-over throw before the
    // delivery that contains it. With 5 delivered and 6 applied the device still waits; a seventh
    // entry ends that.
    if (position_.Side(side).held <= 0) return entries_[i]->throws.size() <= appliedThrows_[i];
    // An unusable throw is no reason to wait, since StepRemote settles it without an entry.
    return !MovablePieces(position_, *board_, side).empty() &&
           entries_[i]->moves.size() <= appliedMoves_[i];
}

bool ModelOnlineDevice::Behind() const {
    if (!board_ || Ended()) return false;
    for (Color c : kColors) {
        const std::size_t i = std::size_t(c);
        if (!Remote(c) || !entries_[i]) continue;
        if (entries_[i]->throws.size() > appliedThrows_[i]) return true;
        // A move can be replayed only once its throw is held, so moves that arrive ahead of their
        // throw do not count as behind.
        if (position_.Side(c).held != 0 && entries_[i]->moves.size() > appliedMoves_[i])
            return true;
    }
    return false;
}

std::string ModelOnlineDevice::FinalBoard() const {
    return board_ ? quartet::FinalBoard(position_, *board_) : std::string();
}

Json ModelOnlineDevice::State() const {
    Json state;
    state["me"] = MyColor();
    state["ended"] = Ended();
    state["turn"] = Game().diceController.turn;
    // Before the match is opened there is no position to report, so the sides are left out.
    if (!board_) return state;
    for (Color c : kColors) {
        if (!position_.Side(c).playing) continue;
        const std::size_t i = std::size_t(c);
        const std::size_t throws = entries_[i] ? entries_[i]->throws.size() : 0;
        const std::size_t moves = entries_[i] ? entries_[i]->moves.size() : 0;
        const bool mine = !Remote(c);
        // Pairs under "throws" and "moves" read applied, then known: 4 and 6 mean two entries
        // still to replay. "own" gives the lengths of this device's own lists, and zeros for a
        // remote side.
        state["sides"][Name(c)] = {{"outcome", position_.Side(c).held},
                                   {"throws", {appliedThrows_[i], throws}},
                                   {"moves", {appliedMoves_[i], moves}},
                                   {"own", {mine ? throws : 0, mine ? moves : 0}}};
    }
    return state;
}

}  // namespace quartet
