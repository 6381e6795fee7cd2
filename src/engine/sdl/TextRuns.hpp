#pragma once
// A text cut into runs that one font draws each, for texts whose first font lacks some of
// their characters.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine::sdl {

/// Characters of one font, in order.
struct TextRun {
    std::string text;
    int font = 0;
    bool operator==(const TextRun&) const = default;
};

/// The code points of UTF-8 `text`; a byte that starts no valid sequence reads as U+FFFD.
std::vector<char32_t> CodePoints(std::string_view text);

/// `text` cut where `fontOf` of its characters changes; spaces and line breaks stay in the
/// run they are in, so a fallback font draws whole phrases of its script.
std::vector<TextRun> SplitRuns(std::string_view text, const std::function<int(char32_t)>& fontOf);

}  // namespace engine::sdl
