#pragma once
// Which font files draw the texts, asked of fontconfig: DejaVu Sans when it is installed (or
// what fontconfig puts in its place), and for a character it lacks a font that has it.
#include <filesystem>
#include <optional>

#include <fontconfig/fontconfig.h>

namespace engine::sdl {

class FontFinder {
  public:
    /// Loads the system's fontconfig configuration and font list.
    FontFinder();
    ~FontFinder();
    FontFinder(const FontFinder&) = delete;
    FontFinder& operator=(const FontFinder&) = delete;

    /// The file of DejaVu Sans (or its bold face), else of the sans-serif font that takes
    /// its place; none when fontconfig knows no font at all.
    std::optional<std::filesystem::path> Main(bool bold) const;
    /// The file of the best sans-serif font (bold, when asked) that has `character`; none
    /// when no installed font has it.
    std::optional<std::filesystem::path> For(char32_t character, bool bold) const;

  private:
    FcConfig* config_;
};

}  // namespace engine::sdl
