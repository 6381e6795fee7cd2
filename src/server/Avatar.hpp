#pragma once
// Generated profile pictures: a symmetric block pattern and colour derived from an id.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace server {

/// PNG bytes of the avatar for `id`, `size` pixels square.
std::string AvatarPng(std::string_view id, int size);
/// Encodes 8-bit RGB pixels (rows top to bottom) as a compressed PNG, with libpng.
std::string EncodePng(int width, int height, const std::vector<std::uint8_t>& rgb);

}  // namespace server
