#pragma once
// The match scene "GameScene": the board read from its data file, the four sides, the match
// controller and everything they need, built into the engine's object tree.
#include <functional>
#include <memory>
#include <string>

#include "game/board/MatchEvents.hpp"
#include "rules/BoardData.hpp"

namespace engine {
class Runtime;
}

namespace quartet {

struct GameSceneOptions {
    /// The board file; the shipped board by default.
    std::string boardPath = BoardData::DefaultPath();
    /// Listener of the match's events; none when unset.
    std::shared_ptr<MatchEvents> events;
    /// Runs after each build of the scene (a program's own additions); none when unset.
    std::function<void(engine::Runtime&)> afterBuild;
};

/// Registers the "GameScene" builder with the runtime. The board is read and checked once,
/// here; a refused board (logged) builds nothing at all rather than half a board, and the
/// answer is false.
bool RegisterGameScene(engine::Runtime& runtime, GameSceneOptions options = {});

/// Builds the match scene into the current scene from a board that has been checked.
void BuildGameScene(engine::Runtime& runtime, const BoardData& board,
                    const GameSceneOptions& options);

/// Reads and checks a board file under both rules; none (error logged and returned in
/// `error`) when it is refused.
std::optional<BoardData> LoadCheckedBoard(const std::string& path, std::string& error);

}  // namespace quartet
