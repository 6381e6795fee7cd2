/*
 * Drives the real match scene for one device of an online match and reports how far that match has
 * come. Open registers and loads the scene and keeps its game controller; until it succeeds, the
 * progress queries answer false. WaitingForOthers and Behind work from the same comparison: the
 * entries delivered for a remote side against those already replayed into the room data of the
 * game state. Throws and walk steps reach the device's callbacks through a recorder that the scene
 * receives in its options. Frame must keep running after the end, since it notes the time that
 * Settled measures from.
 */
#include "harness/OnlineDevice.hpp"

#include "engine/Runtime.hpp"
#include "game/board/DiceController.hpp"
#include "game/board/GameController.hpp"
#include "game/board/LocalPlayer.hpp"
#include "game/board/PieceController.hpp"
#include "game/board/SquareController.hpp"
#include "game/online/OnlineSide.hpp"
#include "game/online/Rooms.hpp"
#include "game/scenes/GameScene.hpp"
#include "game/scenes/MatchButtons.hpp"

namespace quartet {

using game::online::PlayData;
using Json = nlohmann::ordered_json;

namespace {

// A list that is absent counts as 0, so a side with nothing delivered yet compares like one with
// an empty list.
std::size_t Length(const auto& list) {
    return list ? list->size() : 0;
}

// How many throws and moves this device has replayed of a remote side.
std::pair<std::size_t, std::size_t> Applied(const GameState& game, const std::string& color) {
    // Room data without players, or without this colour, gives zero for both counts, so the first
    // delivered entry already counts as new.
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
    // Only a reference is kept, so the device has to outlive the delivery of events to this
    // recorder.
    explicit ThrowRecorder(OnlineDevice& device) : device_(device) {}
    void OnEvent(const std::string& kind, const Json& fields) override {
        // The base class takes in the event before the callbacks run, so a callback that reads
        // Recorder() finds this event already handled.
        MatchRecorder::OnEvent(kind, fields);
        if (kind == "throw" && device_.onThrow)
            device_.onThrow(fields.value("side", ""), fields.value("transferred", false));
        if ((kind == "step" || kind == "leap") && device_.onWalkStep) device_.onWalkStep();
    }

  private:
    OnlineDevice& device_;
};

// The recorder gets *this while the device is still being built, which works because its
// constructor only stores the reference.
OnlineDevice::OnlineDevice(const OnlineDeviceSetup& setup,
                           const std::function<WorldServices(engine::Runtime&)>& makeServices)
    : HeadlessDevice(setup, makeServices), recorder_(std::make_shared<ThrowRecorder>(*this)) {}

OnlineDevice::~OnlineDevice() = default;

bool OnlineDevice::Open() {
    // Without a readied room there is no match to show, and nothing has been registered or loaded
    // at this point.
    if (Game().currentRoomData.IsEmpty()) return false;
    GameSceneOptions options;
    options.events = recorder_;
    // The match screen as the window has it, chat input included.
    options.afterBuild = [](engine::Runtime& rt) { AddMatchButtons(rt); };
    if (!RegisterGameScene(Runtime(), options)) return false;
    // The home screen stops its room list when the match scene replaces it.
    game::online::DestroyRoomListeners(Game());
    // The scene was registered above under the name loaded here, and it has to be loaded before
    // its controller can be looked up.
    Runtime().LoadSceneNow("GameScene");
    GameController* gc = FindGameController(Runtime());
    if (!gc) return false;
    Runtime().CreateObject("LocalPlayer").AddComponent<LocalPlayer>().gc = gc;
    gc_ = gc;
    // Set after the last step that can fail, so a refused Open leaves IsOpen false and the queries
    // on their closed answers.
    open_ = true;
    Runtime().Frame();  // the match starts here
    return true;
}

const MatchRecorder& OnlineDevice::Recorder() const {
    return *recorder_;
}

void OnlineDevice::Frame() {
    HeadlessDevice::Frame();
    // Taken once, on the first frame that finds the match over; setting it again on later frames
    // would keep pushing back the time limit in Settled.
    if (Ended() && !endedAt_) endedAt_ = Runtime().time().time;
}

bool OnlineDevice::Settled() const {
    if (!Ended()) return false;
    constexpr double kLongestSettling = 30;
    const bool ranked = gc_ && gc_->rankingWindow && gc_->rankingWindow->childCount() > 0;
    // With no ranking window, a match that ended at game time 100 is settled once the time is past
    // 130, not at exactly 130.
    return ranked || (endedAt_ && Runtime().time().time - *endedAt_ > kLongestSettling);
}

bool OnlineDevice::Ended() const {
    // Without open_, a device whose match has not begun could pass for one that has ended.
    return open_ && !Game().gameController.onGame;
}

bool OnlineDevice::WaitingForOthers() const {
    const GameState& game = Game();
    const std::string& turn = game.diceController.turn;
    // While an animation runs, this device still has something to finish, so it isn't waiting; nor
    // is it on its own user's turn.
    if (!open_ || !gc_ || !game.gameController.onGame || game.gameController.animating ||
        game.gameSetting.thisUserColor == turn)
        return false;
    DiceController* dice = gc_->GetDice(turn);
    if (!dice || dice->receivedLabour || !dice->ChildHasPlayed()) return false;
    const auto [throws, moves] = Applied(game, turn);
    // With 4 throws replayed and 4 delivered, a side that has yet to throw is waited for; a fifth
    // delivered throw makes the answer false, as this device can now play on by itself.
    const PlayData& delivered = OnlineSide::Of(*dice)->currentPlayData;
    // Its next throw, or the move of a throw some piece can take once the die has rolled and
    // the side chooses (a throw no piece can take is settled on this device, without waiting).
    if (dice->outcome <= 0) return Length(delivered.DiceVals) <= throws;
    return OnlineSide::Of(*dice)->AwaitingMove() && Length(delivered.PieceVals) <= moves;
}

// Looks at the remote sides whether or not they are on turn, and asks the opposite of
// WaitingForOthers: whether entries have arrived that are not replayed yet.
bool OnlineDevice::Behind() const {
    const GameState& game = Game();
    if (!open_ || !gc_ || !game.gameController.onGame) return false;
    for (const auto& color : GameSetting::colors) {
        // This user's side and colours that aren't playing get no die here and are skipped.
        DiceController* dice =
            !game.gameSetting.IsPlaying(color) || game.gameSetting.thisUserColor == color
                ? nullptr
                : gc_->GetDice(color);
        if (!dice) continue;
        const auto [throws, moves] = Applied(game, color);
        const PlayData& delivered = OnlineSide::Of(*dice)->currentPlayData;
        if (Length(delivered.DiceVals) > throws) return true;
        // A surplus move counts only while the die holds an outcome other than 0. A negative
        // outcome counts here too, whereas WaitingForOthers takes it as a throw still to come.
        if (dice->outcome != 0 && Length(delivered.PieceVals) > moves) return true;
    }
    return false;
}

std::string OnlineDevice::FinalBoard() const {
    // The qualifier is needed: inside the class, the member of the same name hides the free
    // function.
    return quartet::FinalBoard(Runtime());
}

int OnlineDevice::Throws() const {
    return recorder_->throws;
}

nlohmann::ordered_json OnlineDevice::State() const {
    Json state;
    const GameState& game = Game();
    state["me"] = MyColor();
    state["ended"] = Ended();
    state["turn"] = game.diceController.turn;
    for (const auto& color : GameSetting::colors) {
        DiceController* dice =
            gc_ && game.gameSetting.IsPlaying(color) ? gc_->GetDice(color) : nullptr;
        // Sides without a die are left out, so "sides" is missing altogether when there are none.
        if (!dice) continue;
        OnlineSide& side = *OnlineSide::Of(*dice);
        // In each pair the applied count comes first, so "throws": [2, 3] means one delivered
        // throw is still to be replayed.
        const auto& applied = side.AppliedPlayData();
        const auto& delivered = side.currentPlayData;
        state["sides"][color] = {
            {"outcome", dice->outcome},
            {"throws", {Length(applied.DiceVals), Length(delivered.DiceVals)}},
            {"moves", {Length(applied.PieceVals), Length(delivered.PieceVals)}},
            {"own", {side.diceOutcomes.size(), side.pieceVals.size()}}};
    }
    return state;
}

std::string FinalBoard(engine::Runtime& runtime) {
    GameController* gc = FindGameController(runtime);
    // Gives an empty string until the scene has both a controller and a rules board, as both are
    // dereferenced below.
    if (!gc || !gc->rulesBoard) return "";
    return FinalBoard(gc->CurrentPosition(), *gc->rulesBoard);
}

}  // namespace quartet
