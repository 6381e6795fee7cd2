#pragma once
// A JSON number read as a 32-bit int only when it is one: neither a fraction nor out of range,
// and an unsigned one past 2^63 never wraps into a small number.
#include <cstdint>
#include <limits>
#include <optional>

namespace base {

/// `value` as an int, or none when it is not an integer that fits (any nlohmann JSON type).
template <typename Json>
std::optional<int> Int32Of(const Json& value) {
    constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
    constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
    if (value.is_number_unsigned()) {
        const auto number = value.template get<std::uint64_t>();
        if (number <= std::uint64_t(kMax)) return int(number);
    } else if (value.is_number_integer()) {
        const auto number = value.template get<std::int64_t>();
        if (number >= kMin && number <= kMax) return int(number);
    }
    return std::nullopt;
}

}  // namespace base
