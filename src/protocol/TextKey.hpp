#pragma once
// Unicode rules of names: which characters a name may not hold, and the form in which
// searches compare names.
#include <optional>
#include <string>
#include <string_view>

namespace protocol {

/// The first character of the UTF-8 `text` that a name may not hold: a control, zero-width,
/// invisible-format or text-direction character; none when there is none.
std::optional<char32_t> FirstHiddenCharacter(std::string_view text);
/// The UTF-8 `text` as searches compare it: case folded, accents removed, compatibility
/// forms unified (full-width letters, ligatures), spaces collapsed to one and trimmed.
std::string SearchKey(std::string_view text);

}  // namespace protocol
