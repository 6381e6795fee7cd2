// Fuzz target: any bytes as what a device reads back from disk or from a peer: its settings
// file, and a saved match snapshot that it resumes. Nothing may crash, hang or leak; a
// settings file is either taken whole or kept aside, so a write loses none of it; a snapshot
// that reads writes back as the same record, and resuming it either rebuilds the board or
// refuses it.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>

#include "harness/MatchRunner.hpp"
#include "engine/Log.hpp"
#include "engine/Runtime.hpp"
#include "engine/SettingsStore.hpp"
#include "game/GameState.hpp"
#include "rules/GameData.hpp"
#include "game/scenes/GameScene.hpp"

namespace {

namespace fs = std::filesystem;
using namespace quartet;

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) std::abort();
}

void CheckSettingsFile(const std::string& text) {
    static const fs::path dir =
        fs::temp_directory_path() / ("quartet-fuzz-saved-" + std::to_string(::getpid()));
    const fs::path file = dir / "settings.json";
    const fs::path aside = dir / "settings.json.corrupt";
    fs::create_directories(dir);
    fs::remove(aside);
    WriteFile(file, text);
    {
        engine::SettingsStore store(file);
        store.SetString("fuzz", "written");  // any change rewrites the whole file
        if (!store.Flush()) std::abort();
    }
    const auto after = nlohmann::json::parse(ReadFile(file), nullptr, false);
    if (!after.is_object() || after.value("fuzz", "") != "written") std::abort();
    const bool keptAside = fs::exists(aside) && ReadFile(aside) == text;
    fs::remove_all(dir);
    if (keptAside) return;
    const auto before = nlohmann::json::parse(text, nullptr, false);
    if (!before.is_object()) std::abort();  // damaged text neither kept aside
    for (const auto& [key, value] : before.items())
        if (key != "fuzz" && (!after.contains(key) || after[key] != value)) std::abort();
}

const BoardData& Board() {
    static const BoardData board = [] {
        std::string error;
        auto checked = LoadCheckedBoard(BoardData::DefaultPath(), error);
        if (!checked) std::abort();
        return *checked;
    }();
    return board;
}

// Resumes the match the way the game does and lets its computer sides play on a little.
void Resume(const GameData& data, int rule) {
    engine::Runtime runtime;
    runtime.RegisterScene("GameScene",
                          [](engine::Runtime& rt) { BuildGameScene(rt, Board(), {}); });
    PrepareResumedMatch(GameState::Of(runtime), data, rule, false);
    runtime.LoadSceneNow("GameScene");
    for (int frame = 0; frame < 240; ++frame) runtime.Frame();
}

void CheckSnapshot(const std::string& text) {
    std::string error;
    const auto data = GameData::FromJson(text, error);
    if (!data) {
        if (error.empty()) std::abort();  // a refusal always says why
        return;
    }
    std::string again;
    const auto reread = GameData::FromJson(data->ToJson(), again);
    if (!reread || !(*reread == *data)) std::abort();
    // The length's parity picks the rule, so both rules meet every position.
    Resume(*data, int(text.size() % 2));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    engine::Logger::SetStderrLevel(engine::LogLevel::Off);
    const std::string text(reinterpret_cast<const char*>(data), size);
    CheckSettingsFile(text);
    CheckSnapshot(text);
    return 0;
}
