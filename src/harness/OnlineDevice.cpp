#include "harness/OnlineDevice.hpp"

#include <algorithm>

#include "engine/Runtime.hpp"
#include "game/account/Authentication.hpp"
#include "game/board/DiceController.hpp"
#include "game/board/GameController.hpp"
#include "game/board/LocalPlayer.hpp"
#include "game/board/PieceController.hpp"
#include "game/board/SquareController.hpp"
#include "game/home/RoomParams.hpp"
#include "game/online/Rooms.hpp"
#include "game/online/Seats.hpp"
#include "game/scenes/GameScene.hpp"
#include "game/scenes/MatchButtons.hpp"
#include "game/online/OnlineSide.hpp"
#include "game/online/PushedRooms.hpp"

namespace quartet {

using game::online::PlayData;
using game::online::PlayerInfo;
using game::online::RoomData;
using Json = nlohmann::ordered_json;

namespace {

std::size_t Length(const auto& list) {
    return list ? list->size() : 0;
}

// How many throws and moves this device has replayed of a remote side.
std::pair<std::size_t, std::size_t> Applied(const GameState& game, const std::string& color) {
    const auto& datas = game.currentRoomData.playerDatas;
    if (!datas) return {0, 0};
    const auto it = datas->find(color);
    if (it == datas->end()) return {0, 0};
    return {Length(it->second.DiceVals), Length(it->second.PieceVals)};
}

}  // namespace

// The match's record, handing each throw on as it happens.
class OnlineDevice::ThrowRecorder : public MatchRecorder {
  public:
    explicit ThrowRecorder(OnlineDevice& device) : device_(device) {}
    void OnEvent(const std::string& kind, const Json& fields) override {
        MatchRecorder::OnEvent(kind, fields);
        if (kind == "throw" && device_.onThrow)
            device_.onThrow(fields.value("side", ""), fields.value("transferred", false));
        if ((kind == "step" || kind == "leap") && device_.onWalkStep) device_.onWalkStep();
    }

  private:
    OnlineDevice& device_;
};

OnlineDevice::OnlineDevice(const OnlineDeviceSetup& setup,
                           const std::function<WorldServices(engine::Runtime&)>& makeServices)
    : runtime_(std::make_unique<engine::Runtime>(
          std::make_unique<engine::VirtualClock>(setup.frameSeconds))),
      recorder_(std::make_shared<ThrowRecorder>(*this)) {
    runtime_->random().Seed(setup.seed);
    game::online::UseServices(Game(), makeServices(*runtime_));
    Game().gameSetting.gameRule = setup.rule;
}

OnlineDevice::~OnlineDevice() = default;

void OnlineDevice::SignIn(std::function<void(std::string error)> done) {
    auto& auth = Game().services.auth;
    if (!auth) return done("no sign-in service");
    engine::Runtime& rt = *runtime_;
    auth->SignInAnonymously([&rt, done = std::move(done)](services::Result<services::AuthUser> r) {
        if (!r.Ok()) return done("sign-in failed: " + r.error->message);
        // What the sign-in scene learns from the service's change of user.
        GameState::Of(rt).authentication.user = r.value;
        Authentication::CreateAccount(rt, [done] { done(""); });
    });
}

PlayerInfo OnlineDevice::AsFriend() const {
    PlayerInfo info =
        game::online::OwnSeatRecord(GameState::Of(*runtime_), "").value_or(PlayerInfo{});
    info.Color.reset();
    return info;
}

void OnlineDevice::CreateRoom(std::deque<PlayerInfo> friends, std::function<void(bool)> ready) {
    GameState& game = Game();
    game.gameSetting.mode = GameSetting::FRIENDS;
    game.gameSetting.newGame = true;
    const int players = int(friends.size()) + 1;
    game::online::CreateRoom(
        game, players, std::move(friends), [&game, ready = std::move(ready)](bool made) {
            if (made)
                SetRoomParams(game, game.currentRoomData, GameSetting::FRIENDS, true);
            ready(made);
        });
}

void OnlineDevice::ListRooms() {
    const auto& user = Game().authentication.user;
    if (user) game::online::GetMyPlayRooms(Game(), "users/" + user->uid + "/myRooms", nullptr);
}

bool OnlineDevice::Lists(const std::string& roomId) const {
    return game::online::HasRoom(GameState::Of(*runtime_), roomId);
}

void OnlineDevice::ReadRoom(const std::string& roomId, std::function<void(bool)> ready) {
    GameState& game = Game();
    const auto& rooms = game.onlineController.myPlayRooms;
    const auto listed = std::find_if(rooms.begin(), rooms.end(),
                                     [&](const RoomData& room) { return room.roomId == roomId; });
    if (listed == rooms.end()) return ready(false);
    ReadRoomToPlay(game, *listed, [&game, ready = std::move(ready)](RoomData room, int mode) {
        if (room.IsEmpty()) return ready(false);
        SetRoomParams(game, std::move(room), mode, false);
        ready(true);
    });
}

bool OnlineDevice::Open() {
    if (Game().currentRoomData.IsEmpty()) return false;
    GameSceneOptions options;
    options.events = recorder_;
    // The match screen as the window has it, chat input included.
    options.afterBuild = [](engine::Runtime& rt) { AddMatchButtons(rt); };
    if (!RegisterGameScene(*runtime_, options)) return false;
    // The home screen stops its room list when the match scene replaces it.
    game::online::DestroyRoomListeners(Game());
    runtime_->LoadSceneNow("GameScene");
    GameController* gc = FindGameController(*runtime_);
    if (!gc) return false;
    runtime_->CreateObject("LocalPlayer").AddComponent<LocalPlayer>().gc = gc;
    gc_ = gc;
    open_ = true;
    runtime_->Frame();  // the match starts here
    return true;
}

std::string OnlineDevice::MyColor() const {
    return GameState::Of(*runtime_).gameSetting.thisUserColor.value_or("");
}

std::string OnlineDevice::RoomId() const {
    return GameState::Of(*runtime_).currentRoomData.roomId.value_or("");
}

const MatchRecorder& OnlineDevice::Recorder() const {
    return *recorder_;
}

void OnlineDevice::Frame() {
    runtime_->Frame();
    if (Ended() && !endedAt_) endedAt_ = runtime_->time().time;
}

bool OnlineDevice::Settled() const {
    if (!Ended()) return false;
    constexpr double kLongestSettling = 30;
    const bool ranked = gc_ && gc_->rankingWindow && gc_->rankingWindow->childCount() > 0;
    return ranked || (endedAt_ && runtime_->time().time - *endedAt_ > kLongestSettling);
}

bool OnlineDevice::Ended() const {
    return open_ && !GameState::Of(*runtime_).gameController.onGame;
}

bool OnlineDevice::WaitingForOthers() const {
    const GameState& game = GameState::Of(*runtime_);
    const std::string& turn = game.diceController.turn;
    if (!open_ || !gc_ || !game.gameController.onGame || game.gameController.animating ||
        game.gameSetting.thisUserColor == turn)
        return false;
    DiceController* dice = gc_->GetDice(turn);
    if (!dice || dice->receivedLabour || !dice->ChildHasPlayed()) return false;
    const auto [throws, moves] = Applied(game, turn);
    const PlayData& delivered = OnlineSide::Of(*dice)->currentPlayData;
    // Its next throw, or the move of a throw some piece can take once the die has rolled and
    // the side chooses (a throw no piece can take is settled on this device, without waiting).
    if (dice->outcome <= 0) return Length(delivered.DiceVals) <= throws;
    return OnlineSide::Of(*dice)->AwaitingMove() && Length(delivered.PieceVals) <= moves;
}

bool OnlineDevice::Behind() const {
    const GameState& game = GameState::Of(*runtime_);
    if (!open_ || !gc_ || !game.gameController.onGame) return false;
    for (const auto& color : GameSetting::colors) {
        DiceController* dice =
            !game.gameSetting.IsPlaying(color) || game.gameSetting.thisUserColor == color
                ? nullptr
                : gc_->GetDice(color);
        if (!dice) continue;
        const auto [throws, moves] = Applied(game, color);
        const PlayData& delivered = OnlineSide::Of(*dice)->currentPlayData;
        if (Length(delivered.DiceVals) > throws) return true;
        if (dice->outcome != 0 && Length(delivered.PieceVals) > moves) return true;
    }
    return false;
}

std::string OnlineDevice::FinalBoard() const {
    return quartet::FinalBoard(*runtime_);
}

std::string FinalBoard(engine::Runtime& runtime) {
    Json board;
    const GameState& game = GameState::Of(runtime);
    board["ranking"] = game.gameSetting.rankingList;
    board["turn"] = game.diceController.turn;
    GameController* gc = FindGameController(runtime);
    for (const auto& color : GameSetting::colors) {
        DiceController* dice = gc ? gc->GetDice(color) : nullptr;
        if (!dice || !game.gameSetting.IsPlaying(color)) continue;
        Json& side = board["sides"][color];
        side["outcome"] = dice->outcome;
        for (int i = 0; i < 4; ++i) {
            PieceController* piece = dice->GetPiece(i);
            SquareController* cell = piece ? piece->Cell() : nullptr;
            if (!cell) continue;
            side["pieces"][piece->object().name()] = {cell->myIndex,
                                                      piece->object().GetSiblingIndex()};
        }
    }
    return board.dump();
}

}  // namespace quartet
