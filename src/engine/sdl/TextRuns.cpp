/*
 * Decodes UTF-8 one code point at a time and groups neighbouring characters that a caller's
 * function assigns to the same font. Runs keep the original bytes, so joined in order they give
 * back the input, malformed bytes included.
 */
#include "engine/sdl/TextRuns.hpp"

namespace engine::sdl {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The code point starting at `text[i]` and its length in bytes.
std::pair<char32_t, std::size_t> Decode(std::string_view text, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80) return {lead, 1};
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    // A stray continuation byte, a lead above 0xF4 or a sequence cut off by the end uses up one
    // byte only, so decoding resumes at the very next one.
    if (length == 0 || lead > 0xF4 || i + length > text.size()) return {kReplacement, 1};
    // The mask keeps the lead's payload bits: for C3 A9 it leaves 3, and 3 * 64 + 0x29 gives
    // U+00E9.
    char32_t code = lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return {kReplacement, 1};
        code = (code << 6) | (byte(i + k) & 0x3F);
    }
    return {code, length};
}

bool IsSpace(char32_t c) {
    return c == ' ' || c == '\n' || c == '\t';
}

}  // namespace

std::vector<char32_t> CodePoints(std::string_view text) {
    std::vector<char32_t> codes;
    for (std::size_t i = 0; i < text.size();) {
        auto [code, length] = Decode(text, i);
        codes.push_back(code);
        i += length;
    }
    return codes;
}

std::vector<TextRun> SplitRuns(std::string_view text, const std::function<int(char32_t)>& fontOf) {
    std::vector<TextRun> runs;
    for (std::size_t i = 0; i < text.size();) {
        auto [code, length] = Decode(text, i);
        const std::string_view bytes = text.substr(i, length);
        i += length;
        // Leading whitespace has no run to join, so it is given to `fontOf` like other characters.
        if (!runs.empty() && IsSpace(code)) {
            runs.back().text += bytes;
            continue;
        }
        const int font = fontOf(code);
        if (runs.empty() || runs.back().font != font)
            runs.push_back({std::string(bytes), font});
        else
            runs.back().text += bytes;
    }
    return runs;
}

}  // namespace engine::sdl
