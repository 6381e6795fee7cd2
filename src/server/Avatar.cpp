#include "server/Avatar.hpp"

#include <openssl/sha.h>

#include <array>

namespace server {
namespace {

std::uint32_t Crc32(std::string_view data, std::uint32_t crc = 0) {
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    crc = ~crc;
    for (unsigned char b : data) crc = table[(crc ^ b) & 0xff] ^ (crc >> 8);
    return ~crc;
}

void Put32(std::string& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out += char((v >> shift) & 0xff);
}

void Chunk(std::string& out, const char* type, std::string_view data) {
    Put32(out, std::uint32_t(data.size()));
    std::string body = std::string(type, 4) + std::string(data);
    out += body;
    Put32(out, Crc32(body));
}

}  // namespace

std::string EncodePng(int width, int height, const std::vector<std::uint8_t>& rgb) {
    std::string raw;
    raw.reserve(std::size_t(height) * (std::size_t(width) * 3 + 1));
    for (int y = 0; y < height; ++y) {
        raw += '\0';  // filter: none
        raw.append(reinterpret_cast<const char*>(rgb.data()) + std::size_t(y) * width * 3,
                   std::size_t(width) * 3);
    }
    std::string z = "\x78\x01";
    std::uint32_t a = 1, b = 0;
    for (unsigned char c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    for (std::size_t pos = 0; pos < raw.size() || pos == 0; pos += 65535) {
        std::size_t n = std::min<std::size_t>(65535, raw.size() - pos);
        bool last = pos + n >= raw.size();
        z += char(last ? 1 : 0);
        z += char(n & 0xff);
        z += char(n >> 8);
        z += char(~n & 0xff);
        z += char((~n >> 8) & 0xff);
        z.append(raw, pos, n);
        if (last) break;
    }
    Put32(z, (b << 16) | a);
    std::string png = "\x89PNG\r\n\x1a\n";
    std::string header;
    Put32(header, std::uint32_t(width));
    Put32(header, std::uint32_t(height));
    header += std::string("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB
    Chunk(png, "IHDR", header);
    Chunk(png, "IDAT", z);
    Chunk(png, "IEND", "");
    return png;
}

std::string AvatarPng(std::string_view id, int size) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(id.data()), id.size(), digest);
    std::array<std::uint8_t, 3> fg{std::uint8_t(64 + digest[0] % 160),
                                   std::uint8_t(64 + digest[1] % 160),
                                   std::uint8_t(64 + digest[2] % 160)};
    std::array<std::uint8_t, 3> bg{240, 240, 240};
    std::vector<std::uint8_t> rgb(std::size_t(size) * size * 3);
    int cell = std::max(1, size / 6), margin = (size - cell * 5) / 2;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            int cx = (x - margin) / cell, cy = (y - margin) / cell;
            bool inside = x >= margin && y >= margin && cx < 5 && cy < 5;
            int col = cx < 3 ? cx : 4 - cx;  // mirrored left to right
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
