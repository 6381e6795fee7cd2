#pragma once
// The four colours of a match, in turn order, and the fixed sizes that follow from them.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quartet::rules {

enum class Color : std::uint8_t { Red, Green, Yellow, Blue };

inline constexpr int kSides = 4;
inline constexpr int kPiecesPerSide = 4;
inline constexpr int kPieces = kSides * kPiecesPerSide;
inline constexpr std::array<Color, kSides> kColors = {Color::Red, Color::Green, Color::Yellow,
                                                      Color::Blue};

/// "red", "green", "yellow" or "blue".
std::string_view ColorName(Color color);
/// The colour named `name`; none for any other text.
std::optional<Color> ColorNamed(std::string_view name);
/// The side a piece belongs to (pieces are numbered side by side, four each).
constexpr Color SideOf(int piece) {
    return Color(piece / kPiecesPerSide);
}
constexpr int Index(Color color) {
    return int(color);
}

}  // namespace quartet::rules
