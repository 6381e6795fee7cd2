/*
 * Defines which JSON values a document may hold and how times are written inside them. A time is a
 * one-key map "$time" with microseconds; a "$serverTime" map is a placeholder. ValidateFields
 * accepts both inside a document, and FillServerTimestamps or NullServerTimestamps later replaces
 * the placeholders in place. The rest are UTF-8 helpers and the clock.
 */
#include "protocol/Value.hpp"

#include <chrono>

#include "protocol/Limits.hpp"

namespace protocol {
namespace {

constexpr const char* kTimeKey = "$time";
constexpr const char* kServerTimeKey = "$serverTime";

std::optional<std::string> Validate(const Value& value, int depth) {
    // The document map is depth 0, so a value at depth 20 passes and one at 21 is refused. This
    // also bounds the recursion.
    if (depth > kMaxValueDepth) return "value nested too deep";
    if (value.is_discarded() || value.is_binary()) return "unsupported value type";
    if (value.is_number_unsigned() && value.get<std::uint64_t>() > std::uint64_t(INT64_MAX))
        return "integer out of 64-bit range";
    if (value.is_array()) {
        for (const auto& item : value) {
            if (auto error = Validate(item, depth + 1)) return error;
        }
    }
    if (value.is_object()) {
        // Must come before the key loop, which would refuse their '$' keys. A map such as
        // {"$time":1,"a":2} is no timestamp and is refused there.
        if (IsTimestamp(value) || IsServerTimestamp(value)) return std::nullopt;
        for (const auto& [key, item] : value.items()) {
            if (key.empty()) return "empty field name";
            if (key.size() > kMaxFieldNameBytes) return "field name too long";
            if (key.front() == '$') return "field names may not start with '$'";
            if (auto error = Validate(item, depth + 1)) return error;
        }
    }
    return std::nullopt;
}

template <typename Fn>
void ReplaceSentinels(Value& value, const Fn& replace) {
    // Tested first because a placeholder is a map too. The replacement is not walked again, and
    // finished timestamps are left alone.
    if (IsServerTimestamp(value)) {
        value = replace();
    } else if (value.is_array() || (value.is_object() && !IsTimestamp(value))) {
        for (auto& item : value) ReplaceSentinels(item, replace);
    }
}

}  // namespace

Value MakeTimestamp(std::int64_t micros) {
    return Value{{kTimeKey, micros}};
}

Value ServerTimestamp() {
    return Value{{kServerTimeKey, true}};
}

bool IsTimestamp(const Value& value) {
    if (!value.is_object() || value.size() != 1) return false;
    auto it = value.find(kTimeKey);
    // An unsigned number past int64 is not a time: it would wrap to a negative one.
    return it != value.end() && it->is_number_integer() &&
           !(it->is_number_unsigned() && it->get<std::uint64_t>() > std::uint64_t(INT64_MAX));
}

bool IsServerTimestamp(const Value& value) {
    if (!value.is_object() || value.size() != 1) return false;
    auto it = value.find(kServerTimeKey);
    // The value must be true; {"$serverTime":false} is an ordinary map, which Validate refuses for
    // its '$' key.
    return it != value.end() && it->is_boolean() && it->get<bool>();
}

std::optional<std::int64_t> TimestampMicros(const Value& value) {
    if (!IsTimestamp(value)) return std::nullopt;
    return value.at(kTimeKey).get<std::int64_t>();
}

void FillServerTimestamps(Value& value, std::int64_t nowMicros) {
    ReplaceSentinels(value, [&] { return MakeTimestamp(nowMicros); });
}

void NullServerTimestamps(Value& value) {
    ReplaceSentinels(value, [] { return Value(nullptr); });
}

std::optional<std::string> ValidateFields(const Value& fields) {
    // Validate would accept a lone time or placeholder, and FillServerTimestamps would then turn
    // the whole document into a timestamp.
    if (!fields.is_object() || IsTimestamp(fields) || IsServerTimestamp(fields))
        return "document data must be a map";
    return Validate(fields, 0);
}

bool IsValidUtf8(std::string_view text) {
    // Smallest code point that needs 0, 1, 2 or 3 extra bytes, indexed by extra.
    static constexpr std::uint32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
    std::size_t i = 0;
    while (i < text.size()) {
        auto lead = static_cast<unsigned char>(text[i]);
        // The high bits of the lead byte give the number of bytes that follow. 4 marks an invalid
        // lead, such as a stray continuation byte.
        std::size_t extra = lead < 0x80           ? 0
                            : (lead >> 5) == 0x6  ? 1
                            : (lead >> 4) == 0xe  ? 2
                            : (lead >> 3) == 0x1e ? 3
                                                  : 4;
        if (extra == 4 || i + extra >= text.size()) return false;
        // The mask keeps the payload bits of the lead: 0x1f, 0x0f or 0x07. For C3 A9, 0xC3 gives
        // 3, and (3 << 6) | 0x29 is 0xE9.
        std::uint32_t code = extra == 0 ? lead : lead & (0x3fu >> extra);
        for (std::size_t k = 1; k <= extra; ++k) {
            auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xc0) != 0x80) return false;
            code = (code << 6) | (next & 0x3fu);
        }
        // Overlong forms, surrogates and code points past Unicode are not UTF-8.
        if (code < kSmallest[extra] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
            return false;
        i += extra + 1;
    }
    return true;
}

std::string_view Utf8Prefix(std::string_view text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) return text;
    // Reading text[end] is in range because text is longer than maxBytes. Cutting the bytes 61 C3
    // A9 at 2 lands on A9, steps back to C3 and leaves 61. The result is a view into the caller's
    // text.
    std::size_t end = maxBytes;
    // Step back over continuation bytes to the start of the character that was cut.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xc0) == 0x80) --end;
    return text.substr(0, end);
}

std::int64_t NowMicros() {
    using namespace std::chrono;
    // Wall-clock time since the Unix epoch; it can step backwards when the system clock is set.
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace protocol
