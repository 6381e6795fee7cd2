// The computer player of a side: the rules choose on the board as it stands.
#include "engine/Log.hpp"
#include "game/board/DiceController.hpp"
#include "game/board/GameController.hpp"
#include "game/board/SideDriver.hpp"
#include "rules/ComputerPlayer.hpp"
#include "rules/Rules.hpp"

namespace quartet {
namespace {

void Trace(std::string_view line) {
    engine::Log(std::string(line));
}

}  // namespace

PieceController* DiceController::GetAutoPiece() {
    if (!gameController || !gameController->rulesBoard) return nullptr;
    const auto color = rules::ColorNamed(Color());
    if (!color) return nullptr;
    const auto piece = rules::AutoPiece(gameController->CurrentPosition(),
                                        *gameController->rulesBoard, *color,
                                        Driven().ComputerChooses(), Trace);
    return piece ? GetPiece(*piece % rules::kPiecesPerSide) : nullptr;
}

PieceController* DiceController::GetRuledPiece() {
    if (!gameController || !gameController->rulesBoard) return nullptr;
    const auto color = rules::ColorNamed(Color());
    if (!color) return nullptr;
    const rules::Position position = gameController->CurrentPosition();
    const rules::Board& board = *gameController->rulesBoard;
    const auto piece = rules::RuledPiece(position, board, *color,
                                         rules::MovablePieces(position, board, *color), Trace);
    return piece ? GetPiece(*piece % rules::kPiecesPerSide) : nullptr;
}

}  // namespace quartet
