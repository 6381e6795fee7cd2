#pragma once
// Runs one headless match through the real "GameScene" on the virtual clock: every side is
// driven by the computer player, persons' sides through the same taps a player makes.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "game/board/GameData.hpp"
#include "game/board/MatchEvents.hpp"

namespace engine {
class Runtime;
}

namespace quartet {

class GameController;

struct MatchSetup {
    int players = 4;
    int rule = 0;
    int mode = 0;  // GameSetting::COMPUTER or GameSetting::LOCAL
    std::uint64_t seed = 1;
    std::string boardFile;  // empty: the shipped board
    double frameSeconds = 1.0 / 60;
    double maxGameSeconds = 4 * 3600;
};

struct MatchResult {
    std::uint64_t seed = 0;
    int players = 0;
    int rule = 0;
    std::vector<std::string> ranking;
    int throws = 0;
    int captures = 0;
    int transfers = 0;
    double gameSeconds = 0;
    bool stuck = false;
    bool boardRefused = false;
    std::string lastSnapshot;
    /// The JSON line printed for the match.
    std::string Line() const;
};

/// Records a match's events and snapshots.
class MatchRecorder : public MatchEvents {
  public:
    void OnEvent(const std::string& kind, const nlohmann::ordered_json& fields) override;
    void OnSnapshot(const std::optional<std::string>& savingSide, const std::string& text) override;

    int throws = 0, captures = 0, transfers = 0;
    bool keepEvents = false;
    std::vector<nlohmann::ordered_json> events;
    std::string lastSnapshot;
    /// Called with the snapshot stored after each pass of the turn, once its walk settled.
    std::function<void(const std::string&)> onPassSnapshot;
    /// Hands on the snapshot of a pass that is still held back.
    void FlushPass();

  private:
    bool passPending_ = false;
    bool passSaved_ = false;
};

/// Resets the static match state and sets up a fresh match of `setup`.
void PrepareFreshMatch(const MatchSetup& setup);
/// Sets up the static match state the way resuming `data` does: every side a person's when
/// `allLocal`, else the snapshot's driver kinds with remote sides played on this device.
void PrepareResumedMatch(const GameData& data, int rule, bool allLocal);
/// Plays one whole match; `onPass` receives each snapshot written at a pass of the turn.
MatchResult PlayMatch(const MatchSetup& setup, std::function<void(const std::string&)> onPass = {});
/// The match controller of the scene running on `runtime`, if there is one.
GameController* FindGameController(engine::Runtime& runtime);

}  // namespace quartet
