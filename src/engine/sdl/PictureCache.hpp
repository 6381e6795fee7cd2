#pragma once
// Textures of the encoded pictures images carry (advertisement creatives, photos), decoded
// once each and dropped when their picture is no longer held anywhere.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "engine/sdl/SdlContext.hpp"

namespace engine::sdl {

class PictureCache {
  public:
    struct Texture {
        SDL_Texture* texture = nullptr;
        std::uint64_t serial = 0;
    };
    explicit PictureCache(SDL_Renderer* renderer) : renderer_(renderer) {}
    /// The texture of `picture`; a null texture when it cannot be decoded (logged once).
    Texture Get(const std::shared_ptr<const std::string>& picture);

  private:
    struct Entry {
        std::weak_ptr<const std::string> source;
        TexturePtr texture;
        std::uint64_t serial = 0;
    };
    SDL_Renderer* renderer_;
    std::map<const std::string*, Entry> entries_;
    std::uint64_t nextSerial_ = 1ull << 62;  // apart from the text pictures' serials
};

}  // namespace engine::sdl
