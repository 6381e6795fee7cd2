#include "apps/sim/ReplayCommand.hpp"

#include <deque>
#include <fstream>
#include <sstream>

#include "harness/MatchRunner.hpp"
#include "engine/Log.hpp"
#include "engine/Runtime.hpp"
#include "game/GameState.hpp"
#include "game/board/DiceController.hpp"
#include "game/board/GameController.hpp"
#include "game/board/GameSetting.hpp"
#include "game/board/PieceController.hpp"
#include "game/scenes/GameScene.hpp"

namespace quartet {
namespace {

bool Quiet(GameController& gc) {
    if (gc.game().gameController.animating) return false;
    for (const auto& color : GameSetting::colors)
        if (DiceController* dice = gc.GetDice(color); dice && !dice->ChildHasPlayed()) return false;
    return true;
}

}  // namespace

int RunReplayCommand(const ReplayOptions& options, std::ostream& out, std::ostream& err) {
    engine::Logger::SetStderrLevel(engine::LogLevel::Error);
    std::ifstream in(options.snapshotFile);
    if (!in) {
        err << "cannot read " << options.snapshotFile << "\n";
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::string error;
    auto data = GameData::FromJson(text.str(), error);
    if (!data) {
        err << "snapshot refused: " << error << "\n";
        return 1;
    }
    for (int v : options.dice)
        if (v < 1 || v > 6) {
            err << "die value " << v << " refused: a throw is 1 to 6\n";
            return 1;
        }
    engine::Runtime runtime;
    GameState& game = GameState::Of(runtime);
    auto recorder = std::make_shared<MatchRecorder>();
    recorder->keepEvents = options.events;
    GameSceneOptions scene;
    if (!options.boardFile.empty()) scene.boardPath = options.boardFile;
    scene.events = recorder;
    RegisterGameScene(runtime, scene);
    PrepareResumedMatch(game, *data, options.rule, false);
    runtime.LoadSceneNow("GameScene");
    GameController* gc = FindGameController(runtime);
    if (!gc) {
        err << "the board was refused\n";
        return 1;
    }
    if (!game.gameSetting.currentGameData) {
        err << "snapshot refused (see the error above)\n";
        return 1;
    }
    std::deque<int> dice(options.dice.begin(), options.dice.end());
    std::deque<std::string> pieces(options.pieces.begin(), options.pieces.end());
    double heldSince = -1;
    const bool anyInput = !dice.empty() || !pieces.empty();
    for (int frame = 0; anyInput && frame < 60 * 600; ++frame) {
        runtime.Frame();
        DiceController* side = gc->GetDice(game.diceController.turn);
        const double now = runtime.time().time;
        // The next listed throw is forced on the side on turn: a person's die is tapped, a
        // computer side throws by its own schedule.
        if (side && side->testOutcome != 0 && side->GetOutcome() > 0) {
            side->testOutcome = 0;
            dice.pop_front();
        }
        if (side && side->GetOutcome() > 0 && side->ChildHasPlayed() && side->PiecesCanMove() &&
            !pieces.empty()) {
            PieceController* piece = side->GetPiece(pieces.front());
            if (!piece || !piece->MeetsPrntRequirement()) {
                err << "piece \"" << pieces.front() << "\" cannot use the throw of "
                    << side->GetOutcome() << " for " << side->Color() << "\n";
                return 1;
            }
            pieces.pop_front();
            piece->OnPieceClick();
            continue;
        }
        if (side && side->CanPlay() && !game.gameController.animating && !dice.empty()) {
            side->testOutcome = dice.front();
            if (side->Driver() == GameSetting::SideSetting::LOCAL) {
                runtime.TapObject(side->object());
                if (side->GetOutcome() <= 0) side->testOutcome = 0;
            }
            continue;
        }
        if (!dice.empty() || !Quiet(*gc)) {
            heldSince = -1;
            continue;
        }
        // Inputs are used up: stop once the side on turn waits for a throw or a choice of its
        // own. A throw handed over to it (the turn then goes on to the next turn) is played
        // out first; one that waits for a piece cannot settle without one.
        const bool handedOver =
            side && side->GetOutcome() > 0 && !game.diceController.nextTurn.empty();
        if (!side || (side->CanPlay() && !handedOver)) break;
        if (side->GetOutcome() > 0) {
            if (heldSince < 0) heldSince = now;
            if (now - heldSince <= 1.5) continue;
            if (!handedOver) break;
            err << "the throw of " << side->GetOutcome() << " handed over to " << side->Color()
                << " needs a piece (--pieces) before the turn can settle\n";
            return 1;
        }
    }
    const bool wasOnGame = game.gameController.onGame;
    game.gameController.onGame = true;
    gc->SaveGameSnapshot(std::nullopt);
    game.gameController.onGame = wasOnGame;
    for (const auto& event : recorder->events) out << event.dump() << "\n";
    out << game.gameSetting.currentGameData->ToJson() << "\n";
    return 0;
}

}  // namespace quartet
