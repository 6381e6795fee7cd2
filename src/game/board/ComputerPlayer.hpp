#pragma once
// The computer player of a side: the rules choose on the board as it stands.
namespace quartet {

class DiceController;
class PieceController;

class ComputerPlayer {
  public:
    /// The piece the computer moves for the side of `dice`; nullptr when a person must choose.
    static PieceController* GetAutoPiece(const DiceController& dice);
    /// The computer's choice among the pieces that may move, whatever drives the side.
    static PieceController* GetRuledPiece(const DiceController& dice);
};

}  // namespace quartet
