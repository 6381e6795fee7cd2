/*
 * Seats the sides in a world's game state, loads the game scene on a virtual clock and steps it
 * until the match ends or its game time runs out. The recorder is shared with the scene through
 * the scene options; there the stream of events meets the stream of snapshots, which pairs a pass
 * of the turn with the board saved after it. The order of setup matters: draws are seeded, the
 * recorder is attached and the sides are seated before the scene loads, so it starts on a complete
 * state.
 */
#include "harness/MatchRunner.hpp"

#include "engine/Runtime.hpp"
#include "game/GameState.hpp"
#include "game/board/GameController.hpp"
#include "game/board/LocalPlayer.hpp"
#include "game/scenes/GameScene.hpp"

namespace quartet {

using Json = nlohmann::ordered_json;

std::string MatchResult::Line() const {
    Json j;
    j["seed"] = seed;
    j["players"] = players;
    j["rule"] = rule == 1 ? "prison" : "classic";
    j["ranking"] = ranking;
    j["throws"] = throws;
    j["captures"] = captures;
    j["transfers"] = transfers;
    // Rounds to whole milliseconds by adding a half before the cast cuts the fraction off:
    // 12.34567 s becomes 12346.17, then 12346, then 12.346.
    j["gameSeconds"] = double(std::int64_t(gameSeconds * 1000 + 0.5)) / 1000;
    return j.dump();
}

void MatchRecorder::OnEvent(const std::string& kind, const Json& fields) {
    if (kind == "throw")
        ++throws;
    else if (kind == "capture")
        ++captures;
    else if (kind == "transfer")
        ++transfers;
    else if (kind == "turn")
        passPending_ = true;
    // A pass is complete once the next throw comes: the captures of the walk that passed it
    // have been settled and saved by then.
    if (kind == "throw") FlushPass();
    // The counters and the pass handling above work either way; without keepEvents just the copy
    // of the event is skipped.
    if (!keepEvents) return;
    Json event;
    event["event"] = kind;
    for (auto it = fields.begin(); it != fields.end(); ++it) event[it.key()] = it.value();
    events.push_back(std::move(event));
}

// A snapshot that follows a turn event marks the pass as saved but does not report it yet. Later
// snapshots before the next throw replace the text, so for turn, A, B, throw the callback gets B,
// once.
void MatchRecorder::OnSnapshot(const std::optional<std::string>&, const std::string& text) {
    lastSnapshot = text;
    if (passPending_) passSaved_ = true;
    passPending_ = false;
}

// Clearing the mark makes a second call harmless: nothing is handed on until another pass has been
// saved.
void MatchRecorder::FlushPass() {
    if (passSaved_ && onPassSnapshot) onPassSnapshot(lastSnapshot);
    passSaved_ = false;
}

void PrepareFreshMatch(GameState& game, const MatchSetup& setup) {
    using Side = GameSetting::SideSetting;
    GameSetting& setting = game.gameSetting;
    // Seated as the home screen seats an offline match set up for red.
    std::vector<std::string> playing{"red"};
    // The count is held to 2 to 4, so 1 seats two sides and 7 seats four. Red is skipped here
    // because it already leads the list, and the front of the list is the user's side and the
    // first on turn.
    for (const auto& c : GameSetting::OfflinePartners("red", std::clamp(setup.players, 2, 4)))
        if (c != "red") playing.push_back(c);
    setting.mode = setup.mode;
    setting.gameRule = setup.rule;
    setting.newGame = true;
    setting.thisUserColor = playing.front();
    for (const auto& color : GameSetting::colors) {
        const bool plays = std::find(playing.begin(), playing.end(), color) != playing.end();
        setting.playingMap[color] = plays;
        const bool person = setup.mode == GameSetting::LOCAL || color == playing.front();
        setting.sideSetting.modeMap[color] = person ? Side::LOCAL : Side::AUTO;
    }
    game.diceController.turn = playing.front();
    game.diceController.nextTurn = "";
}

void PrepareResumedMatch(GameState& game, const GameData& data, int rule, bool allLocal) {
    using Side = GameSetting::SideSetting;
    GameSetting& setting = game.gameSetting;
    setting.mode = data.mode;
    setting.gameRule = rule;
    setting.newGame = false;
    setting.thisUserColor = data.thisUserColor;
    for (const auto& color : GameSetting::colors) {
        const DiceData* side = data.sides.Find(color);
        // A side the snapshot does not hold counts as not playing.
        setting.playingMap[color] = side && side->isPlaying;
        // Sides of an online match (and unknown kinds) are played on this device.
        const bool onDevice = side && (side->driver == Side::AUTO || side->driver == Side::LOCAL);
        setting.sideSetting.modeMap[color] = allLocal || !onDevice ? Side::LOCAL : side->driver;
    }
    setting.rankingList = data.ranking;
    // A snapshot without a turn resumes with yellow.
    game.diceController.turn = data.turn.value_or("yellow");
    game.diceController.nextTurn = data.nextTurn.value_or("");
    setting.currentGameData = data;
}

GameController* FindGameController(engine::Runtime& runtime) {
    engine::Object* canvas = runtime.Find("Canvas");
    return canvas ? canvas->GetComponent<GameController>() : nullptr;
}

MatchWorld::MatchWorld(const MatchSetup& setup, std::function<void(const std::string&)> onPass,
                       bool keepEvents)
    : setup_(setup),
      runtime_(std::make_unique<engine::Runtime>(
          std::make_unique<engine::VirtualClock>(setup.frameSeconds))),
      recorder_(std::make_shared<MatchRecorder>()) {
    // Seeded ahead of the load, so draws made while the scene is being set up belong to the
    // repeatable sequence too.
    runtime_->random().Seed(setup.seed);
    recorder_->onPassSnapshot = std::move(onPass);
    recorder_->keepEvents = keepEvents;
    GameSceneOptions options;
    if (!setup.boardFile.empty()) options.boardPath = setup.boardFile;
    options.events = recorder_;
    RegisterGameScene(*runtime_, options);
    PrepareFreshMatch(GameState::Of(*runtime_), setup);
    runtime_->LoadSceneNow("GameScene");
    GameController* gc = FindGameController(*runtime_);
    // Without a controller the world stays unready: Frame then answers false at once and Result
    // reports the board as refused.
    if (!gc) return;
    runtime_->CreateObject("LocalPlayer").AddComponent<LocalPlayer>().gc = gc;
    boardReady_ = true;
    runtime_->Frame();
}

MatchWorld::~MatchWorld() = default;

bool MatchWorld::Frame() {
    // The time limit is tested before the frame, so the clock can pass it by up to one frame. With
    // the defaults, 14400 s at 60 frames a second allow about 864,000 frames.
    if (!boardReady_ || Ended() || runtime_->time().time >= setup_.maxGameSeconds) return false;
    runtime_->Frame();
    return true;
}

bool MatchWorld::Ended() const {
    return !GameState::Of(*runtime_).gameController.onGame;
}

const MatchRecorder& MatchWorld::Recorder() const {
    return *recorder_;
}

MatchResult MatchWorld::Result() const {
    MatchResult result;
    result.seed = setup_.seed;
    result.players = setup_.players;
    result.rule = setup_.rule;
    if (!boardReady_) {
        result.boardRefused = true;
        return result;
    }
    // The last pass has no later throw to release it, so it is handed on here, which can call the
    // pass callback from this const method. Asked in mid-match, this reports a held pass before
    // its walk may have settled.
    recorder_->FlushPass();
    result.gameSeconds = runtime_->time().time;
    // Running out of game time counts as stuck as well.
    result.stuck = !Ended();
    result.ranking = GameState::Of(*runtime_).gameSetting.rankingList;
    result.throws = recorder_->throws;
    result.captures = recorder_->captures;
    result.transfers = recorder_->transfers;
    result.lastSnapshot = recorder_->lastSnapshot;
    return result;
}

MatchResult PlayMatch(const MatchSetup& setup, std::function<void(const std::string&)> onPass) {
    MatchWorld world(setup, std::move(onPass));
    while (world.Frame()) {
    }
    return world.Result();
}

}  // namespace quartet
