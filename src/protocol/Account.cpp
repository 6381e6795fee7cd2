/*
 * Checks and normalises what a user enters for an account, and words the refusals. The two Clean
 * functions return none without a reason, and the caller then asks the matching Bad function for
 * the error. Lengths are counted in bytes, not characters.
 */
#include "protocol/Account.hpp"

#include "protocol/TextKey.hpp"
#include "protocol/Value.hpp"

#include <algorithm>
#include <cctype>

namespace protocol {
namespace {

constexpr std::size_t kMinPassword = 8, kMaxPassword = 128;

}  // namespace

// Lowers each character before testing it, so "Ann.B" becomes "ann.b". Nothing is trimmed: a
// surrounding space makes the handle invalid.
std::optional<std::string> CleanHandle(std::string_view raw) {
    if (raw.size() < 3 || raw.size() > 32) return std::nullopt;
    std::string handle;
    // Read as unsigned char because the cctype functions are undefined for negative values, which
    // bytes above 127 can have as plain char.
    for (unsigned char c : raw) {
        c = static_cast<unsigned char>(std::tolower(c));
        if (!std::isalnum(c) && c != '.' && c != '_' && c != '-') return std::nullopt;
        handle += static_cast<char>(c);
    }
    return handle;
}

namespace {

constexpr std::size_t kMaxDisplayName = 64;

// The result points into `raw` and must not outlive it. For text that is all spaces the two
// searches cross, and the comparison of begin and end yields an empty view instead of
// dereferencing the end.
std::string_view Trimmed(std::string_view raw) {
    auto space = [](unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    auto begin = std::find_if_not(raw.begin(), raw.end(), space);
    auto end = std::find_if_not(raw.rbegin(), raw.rend(), space).base();
    return begin < end ? std::string_view(&*begin, std::size_t(end - begin)) : std::string_view();
}

}  // namespace

std::optional<std::string> CleanDisplayName(std::string_view raw) {
    std::string_view name = Trimmed(raw);
    // Measured after trimming, so 64 bytes between spaces still pass.
    if (name.empty() || name.size() > kMaxDisplayName || !IsValidUtf8(name)) return std::nullopt;
    // Invisible characters would let a stranger's name look like a friend's.
    if (FirstHiddenCharacter(name)) return std::nullopt;
    return std::string(name);
}

std::optional<Error> CheckPassword(std::string_view password) {
    if (password.size() < kMinPassword || password.size() > kMaxPassword)
        return Error{codes::kInvalidArgument, "a password of 8 to 128 bytes"};
    return std::nullopt;
}

Error BadHandle() {
    return Error{codes::kInvalidArgument, "a handle of 3 to 32 of a-z 0-9 . _ -"};
}

Error BadDisplayName(std::string_view raw) {
    std::string_view name = Trimmed(raw);
    // Trims as CleanDisplayName does, so both judge the same text. A name that is too long and
    // also holds a hidden character gets the hidden-character message.
    if (IsValidUtf8(name) && !name.empty() && FirstHiddenCharacter(name))
        return Error{codes::kInvalidArgument,
                     "a name may not hold control, zero-width or text-direction characters"};
    return Error{codes::kInvalidArgument, "a name of 1 to 64 printable characters"};
}

}  // namespace protocol
