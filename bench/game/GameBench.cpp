// Speed of the match: one engine frame of a full board, the settings store's write and
// flush, whole computer matches, and saving and restoring a sixteen-piece snapshot.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <filesystem>

#include "harness/MatchRunner.hpp"
#include "engine/Log.hpp"
#include "engine/Runtime.hpp"
#include "game/GameState.hpp"
#include "game/board/DiceController.hpp"
#include "game/board/GameController.hpp"
#include "game/board/GameSetting.hpp"
#include "rules/BoardData.hpp"
#include "game/scenes/BoardValidator.hpp"
#include "game/scenes/GameScene.hpp"

namespace {

using namespace quartet;

// Four sides with every piece out on the track, each side's pieces on separate cells.
GameData FullBoard(int driver) {
    std::string error;
    static const BoardData board = *BoardData::Load(BoardData::DefaultPath(), error);
    GameData data;
    data.mode = GameSetting::COMPUTER;
    data.turn = "red";
    data.nextTurn = "";
    data.thisUserColor = "red";
    for (const auto& color : GameSetting::colors) {
        const auto path = BoardValidator::Path(board, color);
        DiceData& d = data.sides[color];
        d.isPlaying = true;
        d.color = color;
        d.driver = driver;
        int n = 0;
        for (const auto& p : board.pieces)
            if (p.color == color) {
                d.pieces[p.name] = PieceData{p.name, path[std::size_t(3 + 7 * n)], 1, 0};
                ++n;
            }
    }
    return data;
}

struct Scene {
    engine::Runtime runtime;
    GameController* gc = nullptr;
    explicit Scene(const GameData& data) {
        engine::Logger::SetStderrLevel(engine::LogLevel::Error);
        RegisterGameScene(runtime);
        PrepareResumedMatch(GameState::Of(runtime), data, GameSetting::CLASSIC_RULE, false);
        runtime.LoadSceneNow("GameScene");
        gc = FindGameController(runtime);
    }
};

void BM_GameSceneFrame(benchmark::State& state) {
    const GameData data = FullBoard(GameSetting::SideSetting::AUTO);
    auto scene = std::make_unique<Scene>(data);
    int frames = 0;
    for (auto _ : state) {
        scene->runtime.Frame();
        // Computer sides play on; a fresh full board every minute of game time.
        if (++frames == 3600) {
            state.PauseTiming();
            scene.reset();
            scene = std::make_unique<Scene>(data);
            frames = 0;
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_GameSceneFrame)->Unit(benchmark::kMicrosecond);

// Saves a changed snapshot into a settings file each iteration, handing it on with `flush`.
template <class Flush>
void SettingsSaves(benchmark::State& state, Flush flush) {
    const auto file = std::filesystem::temp_directory_path() /
                      ("quartet-bench-" + std::to_string(::getpid()) + ".json");
    engine::SettingsStore store(file);
    const std::string text = FullBoard(0).ToJson();
    int n = 0;
    for (auto _ : state) {
        store.SetString("gameData0", text + std::to_string(++n));
        flush(store);
    }
    store.Flush();
    std::filesystem::remove(file);
}

// The whole save: written, synced and renamed before the call returns.
void BM_SettingsWriteAndFlush(benchmark::State& state) {
    SettingsSaves(state, [](engine::SettingsStore& s) { benchmark::DoNotOptimize(s.Flush()); });
}
BENCHMARK(BM_SettingsWriteAndFlush)->Unit(benchmark::kMicrosecond);

// What a save costs the frame: the contents are handed to the background writer.
void BM_SettingsSaveInFrame(benchmark::State& state) {
    SettingsSaves(state, [](engine::SettingsStore& s) { s.FlushInBackground(); });
}
BENCHMARK(BM_SettingsSaveInFrame)->Unit(benchmark::kMicrosecond);

void BM_ComputerMatch(benchmark::State& state) {
    engine::Logger::SetStderrLevel(engine::LogLevel::Error);
    double gameSeconds = 0;
    std::uint64_t seed = 1;
    for (auto _ : state) {
        MatchSetup setup;
        setup.players = 4;
        setup.seed = seed++;
        const MatchResult result = PlayMatch(setup);
        gameSeconds += result.gameSeconds;
        benchmark::DoNotOptimize(result.ranking.size());
    }
    state.counters["gameSecondsPerSecond"] =
        benchmark::Counter(gameSeconds, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ComputerMatch)->Unit(benchmark::kMillisecond)->MinTime(3);

void BM_SaveGameSnapshot(benchmark::State& state) {
    Scene scene(FullBoard(GameSetting::SideSetting::LOCAL));
    scene.gc->board().gameController.onGame = true;
    for (auto _ : state) scene.gc->SaveGameSnapshot(std::nullopt);
}
BENCHMARK(BM_SaveGameSnapshot)->Unit(benchmark::kMicrosecond);

void BM_PlacePieces(benchmark::State& state) {
    const GameData data = FullBoard(GameSetting::SideSetting::LOCAL);
    Scene scene(data);
    for (auto _ : state) {
        scene.gc->gameSetting().currentGameData = data;
        scene.gc->PlacePieces();
    }
}
BENCHMARK(BM_PlacePieces)->Unit(benchmark::kMicrosecond);

}  // namespace
