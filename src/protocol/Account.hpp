#pragma once
// What the social network accepts as a handle, display name and password; the client
// checks with the same rules and words as the server.
#include <optional>
#include <string>
#include <string_view>

#include "protocol/Error.hpp"

namespace protocol {

/// The handle in lower case when it is 3 to 32 of a-z, 0-9, '.', '_' and '-', else none.
std::optional<std::string> CleanHandle(std::string_view raw);
/// The trimmed display name when it is 1 to 64 bytes of UTF-8 without control, zero-width or
/// text-direction characters, else none.
std::optional<std::string> CleanDisplayName(std::string_view raw);
/// None when `password` is acceptable (8 to 128 bytes), else the refusal.
std::optional<Error> CheckPassword(std::string_view password);
/// The refusal of a handle CleanHandle rejects.
Error BadHandle();
/// Why CleanDisplayName rejects `raw`.
Error BadDisplayName(std::string_view raw);

}  // namespace protocol
