#include "protocol/Value.hpp"

#include <chrono>

#include "protocol/Limits.hpp"

namespace protocol {
namespace {

constexpr const char* kTimeKey = "$time";
constexpr const char* kServerTimeKey = "$serverTime";

std::optional<std::string> Validate(const Value& value, int depth) {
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
    return it != value.end() && it->is_number_integer();
}

bool IsServerTimestamp(const Value& value) {
    if (!value.is_object() || value.size() != 1) return false;
    auto it = value.find(kServerTimeKey);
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
    if (!fields.is_object() || IsTimestamp(fields) || IsServerTimestamp(fields))
        return "document data must be a map";
    return Validate(fields, 0);
}

std::int64_t NowMicros() {
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace protocol
