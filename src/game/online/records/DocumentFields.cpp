/*
 * Reads single fields out of documents whose shape is not guaranteed, turning each missing or
 * mistyped field into a fixed fallback instead of an exception. Each reader first checks that the
 * document is an object, then looks the field up, then checks or converts its type. The records'
 * FromDocument methods rely on this and do no checks of their own.
 */
#include "game/online/records/DocumentFields.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace game::online {
namespace {

// A document number as the 32-bit integer a record holds: fractions cut off, out of range
// clamped, anything else 0 (another player's device may write any JSON).
std::int32_t ToInt32(const Value& v) {
    if (v.is_number_integer()) return static_cast<std::int32_t>(v.get<std::int64_t>());
    if (!v.is_number()) return 0;
    const double d = v.get<double>();
    if (std::isnan(d)) return 0;
    // The clamp comes before the cast because converting an out-of-range double to an integer is
    // undefined in C++: 3e9 gives 2147483647, while -2.7 is in range and gives -2.
    return static_cast<std::int32_t>(std::clamp(d, double(std::numeric_limits<std::int32_t>::min()),
                                                double(std::numeric_limits<std::int32_t>::max())));
}

}  // namespace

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
    // A missing field and a stored 0 look the same to the caller.
    return it == doc.end() ? 0 : ToInt32(*it);
}

Value ReadTimestamp(const Value& doc, const char* field) {
    if (!doc.is_object()) return nullptr;
    auto it = doc.find(field);
    if (it == doc.end()) return nullptr;
    // Works on a copy, since NullServerTimestamps changes its argument and the document must stay
    // as it is.
    Value v = *it;
    protocol::NullServerTimestamps(v);
    return v;
}

std::optional<std::vector<std::int32_t>> ReadIntList(const Value& doc, const char* field) {
    if (!doc.is_object()) return std::nullopt;
    auto it = doc.find(field);
    if (it == doc.end() || !it->is_array()) return std::nullopt;
    std::vector<std::int32_t> out;
    for (const auto& item : *it) out.push_back(ToInt32(item));
    return out;
}

std::optional<std::vector<std::string>> ReadStringList(const Value& doc, const char* field) {
    if (!doc.is_object()) return std::nullopt;
    auto it = doc.find(field);
    if (it == doc.end() || !it->is_array()) return std::nullopt;
    std::vector<std::string> out;
    // An item of the wrong type keeps its place, so later items do not shift: ["a", 5, "b"] reads
    // as "a", "", "b".
    for (const auto& item : *it)
        out.push_back(item.is_string() ? item.get<std::string>() : std::string());
    return out;
}

}  // namespace game::online
