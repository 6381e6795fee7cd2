#pragma once
// Field conversions shared by the database records: strings and lists may be null, numbers
// are 32-bit, timestamps are kept as general values.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "protocol/Value.hpp"

namespace game::online {

using protocol::Value;

/// A nullable string as a document value.
Value StringValue(const std::optional<std::string>& s);
/// A document field as a nullable string (missing or not a string: null).
std::optional<std::string> ReadString(const Value& doc, const char* field);
/// A document field as a 32-bit integer (missing or not a number: 0).
std::int32_t ReadInt(const Value& doc, const char* field);
/// A timestamp field as held by a record: null when missing or not yet filled.
Value ReadTimestamp(const Value& doc, const char* field);
/// A document field as a nullable list of 32-bit integers.
std::optional<std::vector<std::int32_t>> ReadIntList(const Value& doc, const char* field);
/// A document field as a nullable list of strings (non-string items read as null-free "").
std::optional<std::vector<std::string>> ReadStringList(const Value& doc, const char* field);

}  // namespace game::online
