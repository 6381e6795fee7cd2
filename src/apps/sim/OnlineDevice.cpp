/*
 * Runs one side of an online match in a world of its own and tells a driver how that side stands.
 * CreateRoomDocuments stores the room. Open then registers the scene, lets Prepare fill the game
 * state the scene starts from, loads it and runs the first frame. From there Frame advances the
 * world, while WaitingForOthers and Behind compare the entries delivered for a remote side with
 * those already replayed. Ended and Settled tell how far the match has closed, and FinalBoard
 * turns the board into text for comparison.
 */
#include "apps/sim/OnlineDevice.hpp"

#include "engine/Runtime.hpp"
#include "game/board/DiceController.hpp"
#include "game/board/GameController.hpp"
#include "game/board/LocalPlayer.hpp"
#include "game/board/PieceController.hpp"
#include "game/board/SquareController.hpp"
#include "game/online/ChatData.hpp"
#include "game/online/Utils.hpp"
#include "game/scenes/GameScene.hpp"
#include "game/scenes/MatchButtons.hpp"

namespace quartet {

using game::online::PlayData;
using game::online::PlayerInfo;
using game::online::RoomData;
using Json = nlohmann::ordered_json;

namespace {

// An empty social id becomes an absent one, so "" is not passed on as if it were an id.
PlayerInfo InfoOf(const OnlineSeat& seat) {
    std::optional<std::string> facebookId;
    if (!seat.facebookId.empty()) facebookId = seat.facebookId;
    return PlayerInfo{seat.color, seat.uid, facebookId, seat.name};
}

// An absent list counts as 0, just like an empty one, so callers can compare lengths without
// testing for it first.
std::size_t Length(const auto& list) {
    return list ? list->size() : 0;
}

// How many throws and moves this device has replayed of a remote side.
std::pair<std::size_t, std::size_t> Applied(const GameState& game, const std::string& color) {
    // The room data holds what has been replayed; the delivered entries sit in each die's
    // currentPlayData. A colour without an entry here counts as nothing replayed.
    const auto& datas = game.gameSetting.currentRoomData.playerDatas;
    if (!datas) return {0, 0};
    const auto it = datas->find(color);
    if (it == datas->end()) return {0, 0};
    return {Length(it->second.DiceVals), Length(it->second.PieceVals)};
}

// Both lists are present but empty, not absent. Stored seats and the local state of a new match
// start from this same value.
PlayData EmptyPlay() {
    return PlayData{std::vector<std::int32_t>{}, std::vector<std::string>{}};
}

// The parse result is dereferenced at once, so `path` must be one that parses.
protocol::Mutation SetOf(const std::string& path, protocol::Value fields) {
    return protocol::Mutation{protocol::MutationKind::Set, *protocol::Path::Parse(path),
                              std::move(fields), std::nullopt};
}

}  // namespace

// The match's record, handing each throw on as it happens.
class OnlineDevice::ThrowRecorder : public MatchRecorder {
  public:
    explicit ThrowRecorder(OnlineDevice& device) : device_(device) {}
    // The base class records the event first, so the throw is already in the record when onThrow
    // runs. A missing field is handed on as "" or false.
    void OnEvent(const std::string& kind, const Json& fields) override {
        MatchRecorder::OnEvent(kind, fields);
        if (kind == "throw" && device_.onThrow)
            device_.onThrow(fields.value("side", ""), fields.value("transferred", false));
    }

  private:
    OnlineDevice& device_;
};

// `database` is captured by reference and must outlive the first write, whose callback starts the
// second.
void CreateRoomDocuments(services::DocumentDatabase& database, const OnlineDeviceSetup& setup,
                         std::function<void(services::Status)> done) {
    RoomData room;
    room.GameData = "{}";
    room.NumOfPlayers = std::int32_t(setup.seats.size());
    room.UserCount = 1;
    room.Timestamp = protocol::ServerTimestamp();
    const std::string path = "allPlayRooms/" + setup.roomId;
    auto seat = [&](const OnlineSeat& s, const char* document) {
        return game::online::Utils::SeatPath(setup.roomId, s.color, document);
    };
    // Built before the room is written and then moved into the callback, which therefore needs
    // nothing of `setup` by then. Three documents per seat: a room of 4 gives 12 mutations.
    std::vector<protocol::Mutation> seats;
    for (const OnlineSeat& s : setup.seats) {
        seats.push_back(SetOf(seat(s, "info"), InfoOf(s).ToDocument()));
        seats.push_back(SetOf(seat(s, "playData"), EmptyPlay().ToDocument()));
        seats.push_back(SetOf(seat(s, "chatData"), game::online::ChatData{""}.ToDocument()));
    }
    // The room first: its creation makes the writer the owner who may lay out the seats.
    database.Set(path, room.ToDocument(),
                 [&database, seats = std::move(seats),
                  done = std::move(done)](services::Status status) mutable {
                     // A status with a value is a failure: it goes straight to `done` and no seat
                     // is written.
                     if (status) return done(status);
                     database.Commit(std::move(seats), std::move(done));
                 });
}

// The runtime must exist before the services, which are built on it. The recorder merely keeps the
// reference to this unfinished device and looks at onThrow at each throw, so the callback may be
// set after construction.
OnlineDevice::OnlineDevice(const OnlineDeviceSetup& setup,
                           const std::function<WorldServices(engine::Runtime&)>& makeServices)
    : setup_(setup),
      runtime_(std::make_unique<engine::Runtime>(
          std::make_unique<engine::VirtualClock>(setup.frameSeconds))),
      recorder_(std::make_shared<ThrowRecorder>(*this)) {
    runtime_->random().Seed(setup.seed);
    Game().UseServices(makeServices(*runtime_));
}

OnlineDevice::~OnlineDevice() = default;

// Must run before the scene is loaded, and after the caller has completed Setup(), because seats,
// colours and turn are copied from there.
void OnlineDevice::Prepare() {
    using Side = GameSetting::SideSetting;
    GameSetting& setting = Game().gameSetting;
    bool open = false;
    RoomData room;
    room.roomId = setup_.roomId;
    room.NumOfPlayers = std::int32_t(setup_.seats.size());
    room.playerInfos.emplace();
    room.playerDatas.emplace();
    for (const OnlineSeat& seat : setup_.seats) {
        (*room.playerInfos)[seat.color] = InfoOf(seat);
        (*room.playerDatas)[seat.color] = EmptyPlay();
        open = open || seat.uid.empty();
    }
    // One seat with an empty uid is enough for RANDOM; FRIENDS needs a uid in every seat.
    setting.mode = open ? GameSetting::RANDOM : GameSetting::FRIENDS;
    setting.gameRule = setup_.rule;
    setting.thisUserColor = setup_.myColor;
    setting.newGame = !setup_.resumedRoom;
    // A colour without a seat is marked ONLINE as well, but its playingMap entry is false.
    for (const auto& color : GameSetting::colors) {
        setting.playingMap[color] = room.playerInfos->contains(color);
        setting.sideSetting.modeMap[color] = color == setup_.myColor ? Side::LOCAL : Side::ONLINE;
    }
    Game().diceController.turn = setup_.firstTurn;
    Game().diceController.nextTurn = "";
    if (setup_.resumedRoom) {
        const RoomData& stored = *setup_.resumedRoom;
        // The stored play lists are taken even when the snapshot is absent or does not parse; in
        // that case the turn stays at firstTurn. They may be absent themselves, which Applied
        // counts as 0.
        room.playerDatas = stored.playerDatas;
        room.State = stored.State;
        std::string error;
        if (auto data =
                stored.GameData ? GameData::FromJson(*stored.GameData, error) : std::nullopt) {
            Game().diceController.turn = data->t.value_or(setup_.firstTurn);
            Game().diceController.nextTurn = data->nT.value_or("");
            setting.rankingList = data->rL;
            setting.currentGameData = *data;
        }
    }
    // Moved only now, because the colour loop above still reads the seats from `room`.
    setting.currentRoomData = std::move(room);
    // A user who is already signed in is kept; otherwise the seat's own uid and name stand in.
    for (const OnlineSeat& seat : setup_.seats)
        if (seat.color == setup_.myColor && !Game().authentication.user)
            Game().authentication.user = services::AuthUser{seat.uid, seat.name, std::nullopt};
}

// On false, open_ stays unset, so Ended, WaitingForOthers and Behind all answer false for this
// device.
bool OnlineDevice::Open() {
    GameSceneOptions options;
    options.events = recorder_;
    // The match screen as the window has it, chat input included.
    options.afterBuild = [](engine::Runtime& rt) { AddMatchButtons(rt); };
    if (!RegisterGameScene(*runtime_, options)) return false;
    Prepare();
    runtime_->LoadSceneNow("GameScene");
    GameController* gc = FindGameController(*runtime_);
    if (!gc) return false;
    runtime_->CreateObject("LocalPlayer").AddComponent<LocalPlayer>().gc = gc;
    gc_ = gc;
    // Set before the first frame, so a callback fired during that frame already finds the device
    // open.
    open_ = true;
    runtime_->Frame();  // the match starts here
    return true;
}

const MatchRecorder& OnlineDevice::Recorder() const {
    return *recorder_;
}

// The end time is taken once, after the first frame that finds the match over; later frames leave
// it alone, since Settled measures from it.
void OnlineDevice::Frame() {
    runtime_->Frame();
    if (Ended() && !endedAt_) endedAt_ = runtime_->time().time;
}

// Measured in game time, so the pace of the run does not matter. A match that ended at 100 s with
// no ranking entry is unsettled at 130 s and settled just after.
bool OnlineDevice::Settled() const {
    if (!Ended()) return false;
    constexpr double kLongestSettling = 30;
    const bool ranked = gc_ && gc_->rankingWindow && gc_->rankingWindow->childCount() > 0;
    return ranked || (endedAt_ && runtime_->time().time - *endedAt_ > kLongestSettling);
}

// Without the open_ test, a device whose match has not begun could pass for one that has ended.
bool OnlineDevice::Ended() const {
    return open_ && !GameState::Of(*runtime_).gameController.onGame;
}

// False is the cautious answer: it means the device still needs frames. True requires that a
// remote side is on turn, nothing is animating and its die has no work of its own left.
bool OnlineDevice::WaitingForOthers() const {
    const GameState& game = GameState::Of(*runtime_);
    const std::string& turn = game.diceController.turn;
    if (!open_ || !gc_ || !game.gameController.onGame || game.gameController.animating ||
        turn == setup_.myColor)
        return false;
    DiceController* dice = gc_->GetDice(turn);
    if (!dice || dice->receivedLabour || !dice->ChildHasPlayed()) return false;
    // With no throw held, 3 delivered and 3 replayed throws mean waiting, while 4 delivered and 3
    // replayed mean a frame can go on.
    const auto [throws, moves] = Applied(game, turn);
    const PlayData& delivered = dice->currentPlayData;
    // Its next throw, or the move of a throw some piece can take (a throw no piece can take
    // is settled on this device, without waiting).
    if (dice->outcome <= 0) return Length(delivered.DiceVals) <= throws;
    // Once a throw is held, only the move list counts: with 2 moves delivered, 2 replayed and a
    // piece able to move, the device waits.
    return dice->PiecesCanMove() && Length(delivered.PieceVals) <= moves;
}

// Looks at every remote seat, not just the side on turn as WaitingForOthers does. This device's
// own colour is skipped, since its entries are not replayed from delivery.
bool OnlineDevice::Behind() const {
    const GameState& game = GameState::Of(*runtime_);
    if (!open_ || !gc_ || !game.gameController.onGame) return false;
    for (const OnlineSeat& seat : setup_.seats) {
        DiceController* dice = seat.color == setup_.myColor ? nullptr : gc_->GetDice(seat.color);
        if (!dice) continue;
        const auto [throws, moves] = Applied(game, seat.color);
        const PlayData& delivered = dice->currentPlayData;
        if (Length(delivered.DiceVals) > throws) return true;
        // A surplus move counts only while that side has an outcome; without one there is no throw
        // to use it on.
        if (dice->outcome != 0 && Length(delivered.PieceVals) > moves) return true;
    }
    return false;
}

std::string OnlineDevice::FinalBoard() const {
    return quartet::FinalBoard(*runtime_);
}

// Devices can be compared by plain string equality, because the colours come in a fixed order and
// the ordered JSON keeps the order of insertion.
std::string FinalBoard(engine::Runtime& runtime) {
    Json board;
    const GameState& game = GameState::Of(runtime);
    board["ranking"] = game.gameSetting.rankingList;
    board["turn"] = game.diceController.turn;
    GameController* gc = FindGameController(runtime);
    for (const auto& color : GameSetting::colors) {
        DiceController* dice = gc ? gc->GetDice(color) : nullptr;
        // Colours that do not play are left out, and without a controller the "sides" entry is
        // missing altogether.
        if (!dice || !game.gameSetting.IsPlaying(color)) continue;
        Json& side = board["sides"][color];
        side["outcome"] = dice->outcome;
        for (int i = 0; i < 4; ++i) {
            PieceController* piece = dice->GetPiece(i);
            SquareController* cell = piece ? piece->Cell() : nullptr;
            if (!cell) continue;
            // The sibling index is kept beside the cell index so that a different order of pieces
            // also shows up as a difference.
            side["pieces"][piece->object().name()] = {cell->myIndex,
                                                      piece->object().GetSiblingIndex()};
        }
    }
    return board.dump();
}

}  // namespace quartet
