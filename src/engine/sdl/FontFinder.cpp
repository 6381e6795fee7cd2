/*
 * Turns a style request or a single character into the path of a font file by asking fontconfig.
 * Both lookups build a pattern, let the configuration and then the defaults fill it in, and read
 * the path from a font that matches. They share one configuration, loaded at construction and
 * destroyed with the object; when it could not be loaded, both return none.
 */
#include "engine/sdl/FontFinder.hpp"

#include <memory>

namespace engine::sdl {
namespace {

struct PatternFree {
    void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
struct FontSetFree {
    void operator()(FcFontSet* s) const { FcFontSetDestroy(s); }
};
struct CharSetFree {
    void operator()(FcCharSet* c) const { FcCharSetDestroy(c); }
};
using Pattern = std::unique_ptr<FcPattern, PatternFree>;

Pattern Wanted(const char* family, bool bold) {
    Pattern pattern(FcPatternCreate());
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcPatternAddInteger(pattern.get(), FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern.get(), FC_SLANT, FC_SLANT_ROMAN);
    return pattern;
}

std::optional<std::filesystem::path> FileOf(const FcPattern* font) {
    FcChar8* file = nullptr;
    // The string still belongs to the font's pattern, so it is not freed here; the path returned
    // holds its own copy and outlives the pattern.
    if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch || !file) return std::nullopt;
    return std::filesystem::path(reinterpret_cast<const char*>(file));
}

}  // namespace

FontFinder::FontFinder() : config_(FcInitLoadConfigAndFonts()) {}

FontFinder::~FontFinder() {
    if (config_) FcConfigDestroy(config_);
}

std::optional<std::filesystem::path> FontFinder::Main(bool bold) const {
    if (!config_) return std::nullopt;
    Pattern pattern = Wanted("DejaVu Sans", bold);
    // The configuration's rules run before the defaults, which fill in only what is still unset.
    FcConfigSubstitute(config_, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    Pattern match(FcFontMatch(config_, pattern.get(), &result));
    return match ? FileOf(match.get()) : std::nullopt;
}

std::optional<std::filesystem::path> FontFinder::For(char32_t character, bool bold) const {
    if (!config_) return std::nullopt;
    Pattern pattern = Wanted("sans-serif", bold);
    std::unique_ptr<FcCharSet, CharSetFree> wanted(FcCharSetCreate());
    FcCharSetAddChar(wanted.get(), FcChar32(character));
    // The pattern keeps its own reference to the set, so `wanted` can be released independently.
    FcPatternAddCharSet(pattern.get(), FC_CHARSET, wanted.get());
    FcConfigSubstitute(config_, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    // The sorted list puts coverage first, but its head may still lack the character when
    // no font has it: each candidate is checked.
    std::unique_ptr<FcFontSet, FontSetFree> fonts(
        FcFontSort(config_, pattern.get(), FcTrue, nullptr, &result));
    if (!fonts) return std::nullopt;
    for (int i = 0; i < fonts->nfont; ++i) {
        FcCharSet* has = nullptr;
        // `has` is borrowed from the font set and must not be destroyed; a font that lists no
        // coverage is skipped.
        if (FcPatternGetCharSet(fonts->fonts[i], FC_CHARSET, 0, &has) != FcResultMatch) continue;
        if (FcCharSetHasChar(has, FcChar32(character))) return FileOf(fonts->fonts[i]);
    }
    return std::nullopt;
}

}  // namespace engine::sdl
