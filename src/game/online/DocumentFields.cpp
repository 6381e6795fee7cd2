/*
 * Reads single fields out of loosely typed documents without throwing on a wrong shape. Each
 * reader checks that the document is an object, then that the field is there and has the right
 * type, and otherwise gives its empty result: none, null or 0.
 */
#include "game/online/DocumentFields.hpp"

namespace game::online {

Value StringValue(const std::optional<std::string>& s) {
    return s ? Value(*s) : Value(nullptr);
}

std::optional<std::string> ReadString(const Value& doc, const char* field) {
    if (!doc.is_object()) return std::nullopt;
    auto it = doc.find(field);
    if (it == doc.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

std::int32_t ReadInt(const Value& doc, const char* field) {
    if (!doc.is_object()) return 0;
    auto it = doc.find(field);
    if (it == doc.end() || !it->is_number()) return 0;
    // Fractions are cut toward zero, so 2.9 reads as 2.
    return it->is_number_integer() ? static_cast<std::int32_t>(it->get<std::int64_t>())
                                   : static_cast<std::int32_t>(it->get<double>());
}

Value ReadTimestamp(const Value& doc, const char* field) {
    if (!doc.is_object()) return nullptr;
    auto it = doc.find(field);
    if (it == doc.end()) return nullptr;
    // The call edits its argument in place, so it works on a copy and the document stays as it
    // was.
    Value v = *it;
    protocol::NullServerTimestamps(v);
    return v;
}

std::optional<std::vector<std::int32_t>> ReadIntList(const Value& doc, const char* field) {
    if (!doc.is_object()) return std::nullopt;
    auto it = doc.find(field);
    if (it == doc.end() || !it->is_array()) return std::nullopt;
    std::vector<std::int32_t> out;
    for (const auto& item : *it) {
        // A wrong item becomes 0 instead of being dropped, which keeps later items at their index:
        // [3, "x", 5] gives 3, 0, 5. Unlike in ReadInt, 2.5 also gives 0.
        out.push_back(item.is_number_integer() ? static_cast<std::int32_t>(item.get<std::int64_t>())
                                               : 0);
    }
    return out;
}

std::optional<std::vector<std::string>> ReadStringList(const Value& doc, const char* field) {
    if (!doc.is_object()) return std::nullopt;
    auto it = doc.find(field);
    if (it == doc.end() || !it->is_array()) return std::nullopt;
    std::vector<std::string> out;
    for (const auto& item : *it)
        out.push_back(item.is_string() ? item.get<std::string>() : std::string());
    return out;
}

}  // namespace game::online
