/*
 * Keeps the pieces stacked on cells without storing the stacks: each piece has a cell and a place,
 * and a stack is found by searching the pieces. Place sets all of them at once and PutOnTop moves
 * one. Both keep the places on a cell running from 0 without gaps, so the count of a cell is also
 * its next free place.
 */
#include "rules/Position.hpp"

#include <algorithm>
#include <numeric>

namespace quartet::rules {

Position Position::Start(const Board& board, const std::array<bool, kSides>& playing, Rule rule) {
    Position p;
    p.rule = rule;
    std::array<Stacking, kPieces> stacks;
    for (int piece = 0; piece < kPieces; ++piece) stacks[std::size_t(piece)] = {board.Yard(piece), 0};
    p.Place(stacks);
    for (Color c : kColors) {
        p.Side(c).playing = playing[std::size_t(c)];
        // The first playing side in colour order gets the turn; with nobody playing it stays
        // empty.
        if (!p.turn && playing[std::size_t(c)]) p.turn = c;
    }
    return p;
}

void Position::SetTrapped(int piece, bool on) {
    const auto bit = std::uint16_t(1u << piece);
    trapped_ = on ? std::uint16_t(trapped_ | bit) : std::uint16_t(trapped_ & ~bit);
}

std::vector<int> Position::Stack(int cell) const {
    std::vector<int> stack;
    for (int piece = 0; piece < kPieces; ++piece)
        if (cell_[std::size_t(piece)] == cell) stack.push_back(piece);
    std::sort(stack.begin(), stack.end(), [this](int a, int b) { return PlaceOf(a) < PlaceOf(b); });
    return stack;
}

int Position::CountOn(int cell) const {
    return int(std::count(cell_.begin(), cell_.end(), std::uint8_t(cell)));
}

std::optional<int> Position::Top(int cell) const {
    std::optional<int> top;
    for (int piece = 0; piece < kPieces; ++piece)
        if (cell_[std::size_t(piece)] == cell && (!top || PlaceOf(piece) > PlaceOf(*top)))
            top = piece;
    return top;
}

void Position::PutOnTop(int piece, int cell) {
    const std::uint8_t from = cell_[std::size_t(piece)];
    const std::uint8_t at = place_[std::size_t(piece)];
    for (int other = 0; other < kPieces; ++other)
        if (other != piece && cell_[std::size_t(other)] == from && place_[std::size_t(other)] > at)
            --place_[std::size_t(other)];
    // `cell_` still holds the old cell, so a move within one cell must not count the piece itself.
    // With 5, 7 and 9 stacked, putting 7 on top drops 9 to place 1 and gives 7 place 3 - 1 = 2.
    place_[std::size_t(piece)] = std::uint8_t(CountOn(cell) - (from == cell ? 1 : 0));
    cell_[std::size_t(piece)] = std::uint8_t(cell);
}

void Position::Place(const std::array<Stacking, kPieces>& stacks) {
    std::array<int, kPieces> order;
    std::iota(order.begin(), order.end(), 0);
    // Only the order of the keys matters: keys 40, 7 and 7 for pieces 0, 1 and 2 on one cell give
    // places 2, 0 and 1.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return stacks[std::size_t(a)].key < stacks[std::size_t(b)].key;
    });
    std::array<std::uint8_t, 256> height{};
    for (int piece : order) {
        const auto cell = std::uint8_t(stacks[std::size_t(piece)].cell);
        cell_[std::size_t(piece)] = cell;
        place_[std::size_t(piece)] = height[cell]++;
    }
    // Placing clears every trap, so traps must be set afterwards.
    trapped_ = 0;
}

bool Position::IsRanked(Color c) const {
    return std::find(ranking.begin(), ranking.end(), c) != ranking.end();
}

int Position::SidesLeft() const {
    int left = 0;
    for (Color c : kColors) left += InMatch(c) ? 1 : 0;
    return left;
}

}  // namespace quartet::rules
