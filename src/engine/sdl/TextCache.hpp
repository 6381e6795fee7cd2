#pragma once
// Text pictures made with SDL_ttf, kept between frames. Pictures are white; the renderer
// gives them their colour and alpha when drawing, so a fading text needs no new picture.
#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include <SDL_ttf.h>

#include "engine/Graphics.hpp"
#include "engine/sdl/SdlContext.hpp"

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
    bool ready() const { return !regular_.empty(); }
    /// The size a text of `pixelSize` is rendered at: exact when small, in steps of about 5%
    /// above, so a growing or shrinking text makes few pictures.
    static int RenderedSize(int pixelSize);
    /// The text at RenderedSize(`pixelSize`), wrapped at `wrapPixels` (0: only at line
    /// breaks); nullptr for an empty text or when no font is available.
    const TextImage* Get(const std::string& text, int pixelSize, bool bold, int wrapPixels,
                         TextAlign align);
    std::size_t size() const { return entries_.size(); }

  private:
    using Key = std::tuple<std::string, int, bool, int, int>;
    struct Entry {
        TextImage image;
        TexturePtr texture;
        std::list<Key>::iterator use;
    };
    TTF_Font* Font(int pixelSize, bool bold);

    SDL_Renderer* renderer_;
    std::size_t capacity_;
    std::vector<char> regular_, bold_;  // font files, read once
    std::map<std::pair<int, bool>, TTF_Font*> fonts_;
    std::map<Key, Entry> entries_;
    std::list<Key> recency_;  // most recent first
    std::uint64_t made_ = 0;
};

}  // namespace engine::sdl
