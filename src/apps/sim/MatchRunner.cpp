/*
 * Sets up the static match state, runs the match scene without a window on a virtual clock, and
 * sums up what happened. PlayMatch registers the scene, prepares the state, loads the scene and
 * steps it until the match ends or its time runs out. Meanwhile a MatchRecorder counts events and
 * hands on one settled snapshot per pass of the turn. Because the state is static, matches in one
 * process must run one after another.
 */
#include "apps/sim/MatchRunner.hpp"

#include "engine/Runtime.hpp"
#include "game/board/DiceController.hpp"
#include "game/board/GameController.hpp"
#include "game/board/GameSetting.hpp"
#include "game/board/LocalPlayer.hpp"
#include "game/board/PieceController.hpp"
#include "game/board/StackedPiecesSelector.hpp"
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
    // Rounds to milliseconds by adding a half and cutting off: 12.34567 becomes 12346.17, then
    // 12346, then 12.346.
    j["gameSeconds"] = double(std::int64_t(gameSeconds * 1000 + 0.5)) / 1000;
    return j.dump();
}

// Counts the event and moves the pass along: "turn" marks a pass as pending, the next snapshot
// marks it as saved, and the next "throw" hands that snapshot on.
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
    // The counts and the pass handling above work without keepEvents; only the list of events is
    // left out.
    if (!keepEvents) return;
    Json event;
    event["event"] = kind;
    for (auto it = fields.begin(); it != fields.end(); ++it) event[it.key()] = it.value();
    events.push_back(std::move(event));
}

void MatchRecorder::OnSnapshot(const std::optional<std::string>&, const std::string& text) {
    // Later snapshots replace this one until the flush, so onPassSnapshot gets the last state
    // saved before the next throw, not the first one after the pass.
    lastSnapshot = text;
    if (passPending_) passSaved_ = true;
    passPending_ = false;
}

void MatchRecorder::FlushPass() {
    if (passSaved_ && onPassSnapshot) onPassSnapshot(lastSnapshot);
    // Cleared even without a callback, so a second flush does nothing until another pass has been
    // saved.
    passSaved_ = false;
}

void PrepareFreshMatch(const MatchSetup& setup) {
    using Side = GameSetting::SideSetting;
    // Clears what an earlier match in this process left behind, before the new values are set.
    GameController::ResetData();
    GameController::onGame = false;
    GameController::showInterstialCount = 0;
    PieceController::interstitialShowCount = 0;
    StackedPiecesSelector::instance = nullptr;
    // Seated as the home screen seats an offline match set up for red.
    std::vector<std::string> playing{"red"};
    // The clamp turns 1 player into 2 and 6 into 4. Red is already seated first, so it is skipped
    // here to avoid a duplicate.
    for (const auto& c : GameSetting::OfflinePartners("red", std::clamp(setup.players, 2, 4)))
        if (c != "red") playing.push_back(c);
    GameSetting::mode = setup.mode;
    GameSetting::gameRule = setup.rule;
    GameSetting::newGame = true;
    GameSetting::thisUserColor = playing.front();
    Side::modeMap = {};
    for (const auto& color : GameSetting::colors) {
        const bool plays = std::find(playing.begin(), playing.end(), color) != playing.end();
        GameSetting::playingMap[color] = plays;
        // In a LOCAL match all sides are persons; otherwise just the first, red, is, and the rest
        // get AUTO.
        const bool person = setup.mode == GameSetting::LOCAL || color == playing.front();
        Side::modeMap[color] = person ? Side::LOCAL : Side::AUTO;
    }
    DiceController::turn = playing.front();
    DiceController::nextTurn = "";
}

void PrepareResumedMatch(const GameData& data, int rule, bool allLocal) {
    using Side = GameSetting::SideSetting;
    GameController::ResetData();
    GameController::onGame = false;
    StackedPiecesSelector::instance = nullptr;
    GameSetting::mode = data.md;
    GameSetting::gameRule = rule;
    GameSetting::newGame = false;
    GameSetting::thisUserColor = data.tUC;
    Side::modeMap = {};
    for (const auto& color : GameSetting::colors) {
        const DiceData* side = data.dM.Find(color);
        // A colour the snapshot does not hold gives a null side and counts as not playing.
        GameSetting::playingMap[color] = side && side->iP;
        // Sides of an online match (and unknown kinds) are played on this device.
        const bool onDevice = side && (side->md == Side::AUTO || side->md == Side::LOCAL);
        // With allLocal false, an AUTO side stays AUTO, while a missing side or one of another
        // kind becomes LOCAL.
        Side::modeMap[color] = allLocal || !onDevice ? Side::LOCAL : side->md;
    }
    GameSetting::rankingList = data.rL;
    DiceController::turn = data.t.value_or("yellow");
    DiceController::nextTurn = data.nT.value_or("");
    GameSetting::currentGameData = data;
}

GameController* FindGameController(engine::Runtime& runtime) {
    engine::Object* canvas = runtime.Find("Canvas");
    return canvas ? canvas->GetComponent<GameController>() : nullptr;
}

// Loading the scene reads the static state, so PrepareFreshMatch has to come before LoadSceneNow.
// The seed and the fixed frame length drive the run in place of wall time.
MatchResult PlayMatch(const MatchSetup& setup, std::function<void(const std::string&)> onPass) {
    MatchResult result;
    result.seed = setup.seed;
    result.players = setup.players;
    result.rule = setup.rule;
    engine::Runtime runtime(std::make_unique<engine::VirtualClock>(setup.frameSeconds));
    runtime.random().Seed(setup.seed);
    auto recorder = std::make_shared<MatchRecorder>();
    recorder->onPassSnapshot = std::move(onPass);
    GameSceneOptions options;
    if (!setup.boardFile.empty()) options.boardPath = setup.boardFile;
    options.events = recorder;
    RegisterGameScene(runtime, options);
    PrepareFreshMatch(setup);
    runtime.LoadSceneNow("GameScene");
    GameController* gc = FindGameController(runtime);
    // Without a controller there is no match to play; the result carries boardRefused and its
    // counts stay 0.
    if (!gc) {
        result.boardRefused = true;
        return result;
    }
    runtime.CreateObject("LocalPlayer").AddComponent<LocalPlayer>().gc = gc;
    // PrepareFreshMatch left onGame false, which is what RunUntil waits for, so the scene gets a
    // frame before the flag is tested.
    runtime.Frame();
    const bool ended =
        runtime.RunUntil([] { return !GameController::onGame; }, setup.maxGameSeconds);
    // No throw follows the last pass, so its snapshot would otherwise never reach onPass.
    recorder->FlushPass();
    result.gameSeconds = runtime.time().time;
    result.stuck = !ended;
    result.ranking = GameSetting::rankingList;
    result.throws = recorder->throws;
    result.captures = recorder->captures;
    result.transfers = recorder->transfers;
    result.lastSnapshot = recorder->lastSnapshot;
    return result;
}

}  // namespace quartet
