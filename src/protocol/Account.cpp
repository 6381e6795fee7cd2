/*
 * Checks the three account inputs and hands back a cleaned copy or nothing; the caller pairs a
 * refused handle or name with BadHandle or BadDisplayName, while CheckPassword returns its own
 * refusal.
 */
#include "protocol/Account.hpp"

#include "protocol/Value.hpp"

#include <algorithm>
#include <cctype>

namespace protocol {
namespace {

constexpr std::size_t kMinPassword = 8, kMaxPassword = 128;

}  // namespace

std::optional<std::string> CleanHandle(std::string_view raw) {
    // Counts raw bytes without trimming, so a space around a handle is refused by the loop.
    // Lowercasing works byte by byte and keeps this length.
    if (raw.size() < 3 || raw.size() > 32) return std::nullopt;
    std::string handle;
    for (unsigned char c : raw) {
        c = static_cast<unsigned char>(std::tolower(c));
        if (!std::isalnum(c) && c != '.' && c != '_' && c != '-') return std::nullopt;
        handle += static_cast<char>(c);
    }
    return handle;
}

std::optional<std::string> CleanDisplayName(std::string_view raw) {
    auto space = [](unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    auto begin = std::find_if_not(raw.begin(), raw.end(), space);
    // For text of spaces alone, begin reaches the end and end falls back to the start, so the test
    // below refuses it. The 64-byte limit applies after trimming.
    auto end = std::find_if_not(raw.rbegin(), raw.rend(), space).base();
    if (begin >= end) return std::nullopt;
    std::string name(begin, end);
    if (name.size() > 64 || !IsValidUtf8(name)) return std::nullopt;
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7f) return std::nullopt;
    }
    return name;
}

std::optional<Error> CheckPassword(std::string_view password) {
    if (password.size() < kMinPassword || password.size() > kMaxPassword)
        return Error{codes::kInvalidArgument, "a password of 8 to 128 bytes"};
    return std::nullopt;
}

Error BadHandle() {
    return Error{codes::kInvalidArgument, "a handle of 3 to 32 of a-z 0-9 . _ -"};
}

Error BadDisplayName() {
    return Error{codes::kInvalidArgument, "a name of 1 to 64 printable characters"};
}

}  // namespace protocol
