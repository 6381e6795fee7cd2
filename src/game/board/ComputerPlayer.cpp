/*
 * Asks the rules which piece a side should move and turns the answer, a number among all pieces,
 * into that side's PieceController. Both lookups give null without a game controller, a rules
 * board, a side colour or a chosen piece.
 */
#include "game/board/ComputerPlayer.hpp"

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

PieceController* ComputerPlayer::GetAutoPiece(const DiceController& dice) {
    const GameController* gameController = dice.gameController.get();
    if (!gameController || !gameController->rulesBoard) return nullptr;
    const auto color = dice.Side();
    if (!color) return nullptr;
    // Whether the computer chooses comes from the side's driver, so the same call serves
    // differently driven sides.
    const auto piece = rules::AutoPiece(gameController->CurrentPosition(),
                                        *gameController->rulesBoard, *color,
                                        dice.Driven().ComputerChooses(), Trace);
    // The remainder drops the side's part of the number and leaves the slot in its dice.
    return piece ? dice.GetPiece(*piece % rules::kPiecesPerSide) : nullptr;
}

PieceController* ComputerPlayer::GetRuledPiece(const DiceController& dice) {
    const GameController* gameController = dice.gameController.get();
    if (!gameController || !gameController->rulesBoard) return nullptr;
    const auto color = dice.Side();
    if (!color) return nullptr;
    // Kept in a variable so that the movable pieces and the choice among them come from one
    // snapshot.
    const rules::Position position = gameController->CurrentPosition();
    const rules::Board& board = *gameController->rulesBoard;
    const auto piece = rules::RuledPiece(position, board, *color,
                                         rules::MovablePieces(position, board, *color), Trace);
    return piece ? dice.GetPiece(*piece % rules::kPiecesPerSide) : nullptr;
}

}  // namespace quartet
