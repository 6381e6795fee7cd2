/*
 * Converts colours to lower-case names and back through one table, whose order must match the
 * Color values used to index it.
 */
#include "rules/Color.hpp"

namespace quartet::rules {

namespace {
constexpr std::array<std::string_view, kSides> kNames = {"red", "green", "yellow", "blue"};
}

std::string_view ColorName(Color color) {
    return kNames[std::size_t(color)];
}

std::optional<Color> ColorNamed(std::string_view name) {
    for (Color c : kColors)
        if (kNames[std::size_t(c)] == name) return c;
    return std::nullopt;
}

}  // namespace quartet::rules
