#pragma once
// Runs one headless match through the real "GameScene" on the virtual clock, in a world of
// its own: every side is
// driven by the computer player, persons' sides through the same taps a player makes.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "rules/GameData.hpp"
#include "game/board/MatchEvents.hpp"

namespace engine {
class Runtime;
}

namespace quartet {

class GameController;
class GameState;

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

/// Sets up a fresh match of `setup` in a world's new game state.
void PrepareFreshMatch(GameState& game, const MatchSetup& setup);
/// Sets up a world's new game state the way resuming `data` does: every side a person's when
/// `allLocal`, else the snapshot's driver kinds with remote sides played on this device.
void PrepareResumedMatch(GameState& game, const GameData& data, int rule, bool allLocal);
/// One headless match in a world of its own, run frame by frame: its runtime, its game state,
/// its recorder. Several can run side by side on one thread.
class MatchWorld {
  public:
    /// Sets the match up and runs its first frame; `keepEvents` records every event.
    explicit MatchWorld(const MatchSetup& setup,
                        std::function<void(const std::string&)> onPass = {},
                        bool keepEvents = false);
    ~MatchWorld();
    MatchWorld(const MatchWorld&) = delete;
    MatchWorld& operator=(const MatchWorld&) = delete;

    /// Runs one frame; false (and nothing run) once the match has ended or is out of time,
    /// or when the board was refused.
    bool Frame();
    /// Whether the match has ended.
    bool Ended() const;
    /// What the match reported so far.
    const MatchRecorder& Recorder() const;
    /// The match as it stands (complete once Frame has answered false).
    MatchResult Result() const;

  private:
    MatchSetup setup_;
    std::unique_ptr<engine::Runtime> runtime_;
    std::shared_ptr<MatchRecorder> recorder_;
    bool boardReady_ = false;
};

/// Plays one whole match in a world of its own; `onPass` receives each snapshot written at a pass
/// of the turn.
MatchResult PlayMatch(const MatchSetup& setup, std::function<void(const std::string&)> onPass = {});
/// The match controller of the scene running on `runtime`, if there is one.
GameController* FindGameController(engine::Runtime& runtime);

}  // namespace quartet
