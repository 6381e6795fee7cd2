/*
 * Decodes encoded pictures into textures and keeps them under the address of their source string.
 */
#include "engine/sdl/PictureCache.hpp"

#include <SDL_image.h>

#include "engine/Log.hpp"

namespace engine::sdl {

PictureCache::Texture PictureCache::Get(const std::shared_ptr<const std::string>& picture) {
    // Expired entries must go before the lookup: a new picture could lie at a freed one's address
    // and would get the old texture.
    std::erase_if(entries_, [](const auto& e) { return e.second.source.expired(); });
    auto it = entries_.find(picture.get());
    if (it == entries_.end()) {
        Entry entry{picture, nullptr, nextSerial_++};
        SDL_RWops* bytes = SDL_RWFromConstMem(picture->data(), int(picture->size()));
        entry.texture.reset(bytes ? IMG_LoadTexture_RW(renderer_, bytes, 1) : nullptr);
        if (!entry.texture) LogError("a picture could not be decoded: " + SdlError());
        it = entries_.emplace(picture.get(), std::move(entry)).first;
    }
    return {it->second.texture.get(), it->second.serial};
}

}  // namespace engine::sdl
