/*
 * Draws a square picture from the SHA-256 digest of an id, so the same id and size give the same
 * pixels. AvatarPng fills an RGB buffer and hands it to EncodePng, which drives libpng, while
 * Append collects the encoded bytes in a string.
 */
#include "server/Avatar.hpp"

#include <openssl/sha.h>
#include <png.h>

#include <array>
#include <memory>
#include <stdexcept>

namespace server {
namespace {

// Called by libpng for each piece of output; the io pointer is the string registered with
// png_set_write_fn.
void Append(png_structp png, png_bytep data, png_size_t length) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<char*>(data), length);
}

}  // namespace

std::string EncodePng(int width, int height, const std::vector<std::uint8_t>& rgb) {
    // Held through a pointer that stays put, so that libpng's longjmp leaves it intact.
    const auto out = std::make_unique<std::string>();
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // An error in a later libpng call jumps back to here, so one branch frees the structs for
    // failed creation and failed encoding alike. setjmp is reached only when both structs exist.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        throw std::runtime_error("the avatar could not be encoded");
    }
    png_set_write_fn(png, out.get(), Append, nullptr);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y)
        png_write_row(png, rgb.data() + std::size_t(y) * std::size_t(width) * 3);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::move(*out);
}

std::string AvatarPng(std::string_view id, int size) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(id.data()), id.size(), digest);
    // Each channel lies between 64 and 223, darker than the background's 240. A digest byte of 200
    // gives 64 + 40 = 104.
    std::array<std::uint8_t, 3> fg{std::uint8_t(64 + digest[0] % 160),
                                   std::uint8_t(64 + digest[1] % 160),
                                   std::uint8_t(64 + digest[2] % 160)};
    std::array<std::uint8_t, 3> bg{240, 240, 240};
    std::vector<std::uint8_t> rgb(std::size_t(size) * size * 3);
    // Size 120 gives cells of 20 and a margin of 10. The minimum of 1 avoids dividing by zero
    // below 6 pixels.
    int cell = std::max(1, size / 6), margin = (size - cell * 5) / 2;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            int cx = (x - margin) / cell, cy = (y - margin) / cell;
            // Division rounds towards zero, so pixels just before the margin also get cell 0; the
            // margin tests exclude them.
            bool inside = x >= margin && y >= margin && cx < 5 && cy < 5;
            int col = cx < 3 ? cx : 4 - cx;  // mirrored left to right
            // Testing `inside` first keeps the index within the digest: at most 3 + 4 * 3 + 2 = 17
            // of 32 bytes.
            bool on = inside && (digest[3 + cy * 3 + col] & 1);
            const auto& c = on ? fg : bg;
            std::size_t at = (std::size_t(y) * size + x) * 3;
            rgb[at] = c[0];
            rgb[at + 1] = c[1];
            rgb[at + 2] = c[2];
        }
    }
    return EncodePng(size, size, rgb);
}

}  // namespace server
