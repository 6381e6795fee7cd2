#pragma once
// Document values on the wire and in storage: JSON with two tagged maps for time.
// {"$time": micros} is a timestamp; {"$serverTime": true} asks the server to write its clock.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace protocol {

/// A document value: null, bool, int64, double, string, timestamp, array or map.
using Value = nlohmann::json;

/// A timestamp value holding microseconds since the Unix epoch.
Value MakeTimestamp(std::int64_t micros);
/// The server-timestamp sentinel.
Value ServerTimestamp();
/// True for a timestamp value.
bool IsTimestamp(const Value& value);
/// True for the server-timestamp sentinel.
bool IsServerTimestamp(const Value& value);
/// The microseconds of a timestamp value, none for anything else.
std::optional<std::int64_t> TimestampMicros(const Value& value);
/// Replaces every sentinel inside `value` by a timestamp of `nowMicros`.
void FillServerTimestamps(Value& value, std::int64_t nowMicros);
/// Replaces every sentinel inside `value` by null (a snapshot not yet filled by the server).
void NullServerTimestamps(Value& value);
/// Why `fields` is not a valid document body (a map of valid values), or none when it is.
std::optional<std::string> ValidateFields(const Value& fields);
/// True when `text` is well-formed UTF-8 (what JSON strings must be).
bool IsValidUtf8(std::string_view text);
/// At most `maxBytes` of `text`, cut before a character rather than inside one.
std::string_view Utf8Prefix(std::string_view text, std::size_t maxBytes);
/// The current wall clock in microseconds since the Unix epoch.
std::int64_t NowMicros();

}  // namespace protocol
