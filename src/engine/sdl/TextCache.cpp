/*
 * Turns strings into white textures and keeps them in a least-recently-used cache. A request is
 * rounded to a rendering size and looked up; a miss opens the font if needed, renders, uploads and
 * evicts before storing. The map and the recency list hold the same keys and must change together.
 * A returned image stays valid only until its entry is evicted or the cache is destroyed.
 */
#include "engine/sdl/TextCache.hpp"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "engine/Log.hpp"
#include "engine/sdl/FontFinder.hpp"

namespace engine::sdl {
namespace {

std::vector<char> ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

TextCache::TextCache(SDL_Renderer* renderer, std::size_t capacity)
    : renderer_(renderer), capacity_(std::max<std::size_t>(capacity, 1)) {
    const auto regular = FindFont(false);
    const auto bold = FindFont(true);
    if (!regular) {
        LogError("DejaVu Sans not found; texts are not drawn (install fonts-dejavu-core)");
        return;
    }
    regular_ = ReadFile(*regular);
    // A missing or unreadable bold file falls back to the regular one, so ready() needs to test
    // only the regular data.
    bold_ = bold ? ReadFile(*bold) : regular_;
    if (regular_.empty()) LogError("font file could not be read: " + regular->string());
    if (bold_.empty()) bold_ = regular_;
}

int TextCache::RenderedSize(int pixelSize) {
    pixelSize = std::clamp(pixelSize, 2, 512);
    if (pixelSize <= 20) return pixelSize;
    // The step grows with the size and the result goes to the nearest multiple: 112 has step 5 and
    // becomes 110, while 113 becomes 115.
    const int step = std::max(1, pixelSize / 20);
    return (pixelSize + step / 2) / step * step;
}

TextCache::~TextCache() {
    entries_.clear();
    // Open fonts still read from the file buffers, so they are closed here, before the members are
    // destroyed.
    for (auto& [key, font] : fonts_)
        if (font) TTF_CloseFont(font);
}

TTF_Font* TextCache::Font(int pixelSize, bool bold) {
    auto [it, added] = fonts_.try_emplace({pixelSize, bold}, nullptr);
    // A failed open leaves its null entry in the map, so each size and weight is tried and logged
    // once.
    if (added) {
        const std::vector<char>& file = bold ? bold_ : regular_;
        it->second =
            TTF_OpenFontRW(SDL_RWFromConstMem(file.data(), int(file.size())), 1, pixelSize);
        if (!it->second) LogError("font could not be opened: " + std::string(TTF_GetError()));
    }
    return it->second;
}

const TextImage* TextCache::Get(const std::string& text, int pixelSize, bool bold, int wrapPixels,
                                TextAlign align) {
    if (text.empty() || !ready()) return nullptr;
    pixelSize = RenderedSize(pixelSize);
    Key key{text, pixelSize, bold, std::max(wrapPixels, 0), int(align)};
    if (auto it = entries_.find(key); it != entries_.end()) {
        // splice moves the list node without invalidating its iterator, so the entry's stored
        // position stays correct.
        recency_.splice(recency_.begin(), recency_, it->second.use);
        return &it->second.image;
    }
    TTF_Font* font = Font(pixelSize, bold);
    if (!font) return nullptr;
    TTF_SetFontWrappedAlign(font, align == TextAlign::Left    ? TTF_WRAPPED_ALIGN_LEFT
                                  : align == TextAlign::Right ? TTF_WRAPPED_ALIGN_RIGHT
                                                              : TTF_WRAPPED_ALIGN_CENTER);
    SurfacePtr surface(TTF_RenderUTF8_Blended_Wrapped(font, text.c_str(), {255, 255, 255, 255},
                                                      Uint32(std::get<3>(key))));
    if (!surface) return nullptr;
    TexturePtr texture(SDL_CreateTextureFromSurface(renderer_, surface.get()));
    if (!texture) return nullptr;
    SDL_SetTextureBlendMode(texture.get(), SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(texture.get(), SDL_ScaleModeLinear);
    // Eviction waits until the new texture exists, so a failed render costs no cached picture. The
    // constructor's minimum capacity of 1 lets this loop end before the list is empty.
    while (entries_.size() >= capacity_) {
        entries_.erase(recency_.back());
        recency_.pop_back();
    }
    recency_.push_front(key);
    Entry& entry = entries_[key];
    entry.image = {texture.get(), surface->w, surface->h, ++made_};
    entry.texture = std::move(texture);
    entry.use = recency_.begin();
    return &entry.image;
}

}  // namespace engine::sdl
