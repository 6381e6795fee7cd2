#pragma once
// Where a match stands, as a value: every piece's cell and its place in that cell's stack,
// which pieces are trapped, the side on turn and the turn that is due after a handed-over
// throw, each side's held throw, extra turn and tries, who plays, who has finished, and the
// rule. Small and cheap to copy; every operation of the rules reads or returns one.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "rules/Board.hpp"
#include "rules/Color.hpp"

namespace quartet::rules {

struct SideState {
    std::int8_t held = 0;     // the throw the side holds and has not played; 0 = none
    bool handedOver = false;  // `held` was handed over by another side
    bool extraTurn = false;   // the side keeps the turn at its next pass
    bool playing = false;     // the side takes part in the match
    std::int32_t tries = 0;   // accepted throws, restarted by the help throw
    friend bool operator==(const SideState&, const SideState&) = default;
};

class Position {
  public:
    /// A new match on `board`: every piece on its yard cell, `playing` sides in, the first
    /// playing side on turn.
    static Position Start(const Board& board, const std::array<bool, kSides>& playing, Rule rule);

    Rule rule = Rule::Classic;
    std::optional<Color> turn;
    std::optional<Color> nextTurn;
    std::array<SideState, kSides> sides{};
    /// Sides in the order they finished (the ranking so far).
    std::vector<Color> ranking;

    SideState& Side(Color c) { return sides[std::size_t(c)]; }
    const SideState& Side(Color c) const { return sides[std::size_t(c)]; }
    int CellOf(int piece) const { return cell_[std::size_t(piece)]; }
    /// The piece's place in its cell's stack: 0 at the bottom, the top piece highest.
    int PlaceOf(int piece) const { return place_[std::size_t(piece)]; }
    bool IsTrapped(int piece) const { return (trapped_ >> piece) & 1u; }
    void SetTrapped(int piece, bool on);
    /// The pieces on `cell`, bottom first.
    std::vector<int> Stack(int cell) const;
    /// The number of pieces on `cell`.
    int CountOn(int cell) const;
    /// The top piece of `cell`, if it holds any.
    std::optional<int> Top(int cell) const;
    /// Puts `piece` on top of `cell`'s stack (the stack it leaves closes up).
    void PutOnTop(int piece, int cell);
    /// A piece's cell and its order key in that cell's stack.
    struct Stacking {
        int cell = 0;
        std::int64_t key = 0;
    };
    /// Places every piece at once, as a saved position names them: pieces on one cell stack
    /// by their keys, ties by number.
    void Place(const std::array<Stacking, kPieces>& stacks);

    /// Whether the side takes part and has not finished.
    bool InMatch(Color c) const { return Side(c).playing && !IsRanked(c); }
    bool IsRanked(Color c) const;
    /// Playing sides that have not finished.
    int SidesLeft() const;
    /// Whether the match has ended (one side or none left after someone played).
    bool Over() const { return !turn && !ranking.empty() && SidesLeft() <= 1; }

    friend bool operator==(const Position&, const Position&) = default;

  private:
    std::array<std::uint8_t, kPieces> cell_{};
    std::array<std::uint8_t, kPieces> place_{};
    std::uint16_t trapped_ = 0;
};

}  // namespace quartet::rules
