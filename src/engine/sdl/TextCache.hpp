#pragma once
// Text pictures made with SDL_ttf, kept between frames. Pictures are white; the renderer
// gives them their colour and alpha when drawing, so a fading text needs no new picture.
// Characters the main font lacks are drawn with a font fontconfig finds for them.
#include <cstdint>
#include <filesystem>
#include <list>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include <SDL_ttf.h>

#include "engine/Graphics.hpp"
#include "engine/sdl/FontFinder.hpp"
#include "engine/sdl/SdlContext.hpp"
#include "engine/sdl/TextRuns.hpp"

namespace engine::sdl {

/// A rendered text.
struct TextImage {
    SDL_Texture* texture = nullptr;
    int width = 0, height = 0;
    std::uint64_t serial = 0;  // unique per picture made, even when an address is reused
};

class TextCache {
  public:
    explicit TextCache(SDL_Renderer* renderer, std::size_t capacity = 512);
    ~TextCache();
    TextCache(const TextCache&) = delete;
    TextCache& operator=(const TextCache&) = delete;

    /// Whether the font files were found and opened.
    bool ready() const { return !files_.empty() && !files_[0].empty(); }
    /// The size a text of `pixelSize` is rendered at: exact when small, in steps of about 5%
    /// above, so a growing or shrinking text makes few pictures.
    static int RenderedSize(int pixelSize);
    /// The text at RenderedSize(`pixelSize`), wrapped at `wrapPixels` (0: only at line
    /// breaks); nullptr for an empty text or when no font is available.
    const TextImage* Get(const std::string& text, int pixelSize, bool bold, int wrapPixels,
                         TextAlign align);
    std::size_t size() const { return entries_.size(); }
    /// The runs `text` is drawn in: font 0 and 1 are the main regular and bold faces, a
    /// higher one a fallback (FontFile names it).
    std::vector<TextRun> Runs(const std::string& text, int pixelSize, bool bold);
    /// The file of a font of Runs().
    const std::filesystem::path& FontFile(int font) const { return paths_.at(std::size_t(font)); }

  private:
    using Key = std::tuple<std::string, int, bool, int, int>;
    struct Entry {
        TextImage image;
        TexturePtr texture;
        std::list<Key>::iterator use;
    };
    TTF_Font* Font(int file, int pixelSize);
    int FontOf(char32_t character, TTF_Font* main, bool bold);
    std::vector<TextRun> RunsAt(const std::string& text, int renderedSize, bool bold);
    int AddFile(const std::filesystem::path& path);
    SurfacePtr Render(const std::string& text, int renderedSize, bool bold, int wrapPixels,
                      TextAlign align);
    SurfacePtr RenderRuns(const std::string& text, int renderedSize, bool bold, int wrapPixels,
                          TextAlign align);
    int Width(const std::string& line, int renderedSize, bool bold);

    SDL_Renderer* renderer_;
    std::size_t capacity_;
    FontFinder finder_;
    std::vector<std::vector<char>> files_;  // font files, read once: regular, bold, fallbacks
    std::vector<std::filesystem::path> paths_;
    std::map<std::pair<char32_t, bool>, int> fallbacks_;  // -1: no font has it
    std::map<std::pair<int, int>, TTF_Font*> fonts_;      // by file and size
    std::map<Key, Entry> entries_;
    std::list<Key> recency_;  // most recent first
    std::uint64_t made_ = 0;
};

}  // namespace engine::sdl
