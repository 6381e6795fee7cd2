/*
 * Judges a proposed write to a play or chat document against fixed content rules, returning an
 * error for the first rule broken and nothing when the write may go ahead. Play writes are first
 * screened for unknown fields, then each list is worked out as it would stand after the write and
 * compared with the stored one. Chat writes are judged from the mutation alone. Nothing here
 * touches storage, so the caller must supply the stored fields that the write will really meet.
 */
#include "server/PlayRules.hpp"

namespace server {
namespace {

using protocol::Error;
using protocol::MutationKind;
using protocol::Value;

Error Invalid(std::string why) {
    return Error{protocol::codes::kPermissionDenied, std::move(why)};
}

// The type test comes first, so 3.0, "3" and true are refused rather than converted.
bool IsThrow(const Value& v) {
    return v.is_number_integer() && v.get<std::int64_t>() >= 1 && v.get<std::int64_t>() <= 6;
}

// The boards name a colour's pieces "<colour> 1" to "<colour> 4".
bool IsPieceOf(const std::string& colour, const Value& v) {
    if (!v.is_string()) return false;
    const std::string& name = v.get_ref<const std::string&>();
    // The two extra characters are the space and one digit: for "red", "red 4" passes, while "red
    // 5" and "red 12" do not.
    return name.size() == colour.size() + 2 && name.starts_with(colour + " ") &&
           name.back() >= '1' && name.back() <= '4';
}

// Counts UTF-8 characters by skipping continuation bytes (binary 10xxxxxx): "é" is two bytes but
// adds one.
std::size_t CodePoints(const std::string& text) {
    std::size_t n = 0;
    for (unsigned char c : text) n += (c & 0xC0) != 0x80;
    return n;
}

// The list `field` after the write: the written one, or the stored one when not written
// (for a replacing set, an unwritten list is gone).
Value ListAfter(const char* field, const std::optional<Value>& stored,
                const protocol::Mutation& m) {
    if (m.fields.contains(field)) return m.fields[field];
    if (m.kind != MutationKind::Set && stored && stored->contains(field)) return (*stored)[field];
    return Value::array();
}

// With [3, 5] stored, writing [3, 5, 6] runs `valid` on the 6 alone, [3, 4, 6] fails at entry 1
// and [3] fails on size. A replacing set that omits a non-empty list fails on size too, as the
// list would become empty.
std::optional<Error> CheckList(const char* field, const std::optional<Value>& stored,
                               const protocol::Mutation& m, auto valid) {
    const Value after = ListAfter(field, stored, m);
    if (!after.is_array()) return Invalid(std::string(field) + " must be a list");
    // A missing stored list, or a stored value that is not a list, counts as empty, so every entry
    // written is then checked as new.
    const Value before = stored && stored->contains(field) && (*stored)[field].is_array()
                             ? (*stored)[field]
                             : Value::array();
    if (after.size() < before.size())
        return Invalid(std::string(field) + " may only grow");
    for (std::size_t i = 0; i < after.size(); ++i) {
        if (i < before.size() && after[i] != before[i])
            return Invalid(std::string(field) + " entry " + std::to_string(i) +
                           " may not change");
        if (i >= before.size() && !valid(after[i]))
            return Invalid(std::string(field) + " entry " + std::to_string(i) + " is invalid");
    }
    return std::nullopt;
}

}  // namespace

bool OnlyFields(const Value& fields, std::initializer_list<const char*> allowed) {
    for (const auto& [key, value] : fields.items()) {
        bool ok = false;
        for (const char* a : allowed) ok = ok || key == a;
        if (!ok) return false;
    }
    return true;
}

std::optional<Error> CheckPlayDataWrite(const std::string& colour,
                                        const std::optional<Value>& stored,
                                        const protocol::Mutation& m) {
    if (m.kind == MutationKind::Delete) return std::nullopt;
    if (!OnlyFields(m.fields, {"DiceVals", "PieceVals"}))
        return Invalid("a play document holds only DiceVals and PieceVals");
    if (auto refused = CheckList("DiceVals", stored, m, IsThrow)) return refused;
    return CheckList("PieceVals", stored, m,
                     [&colour](const Value& v) { return IsPieceOf(colour, v); });
}

std::optional<Error> CheckChatDataWrite(const protocol::Mutation& m) {
    if (m.kind == MutationKind::Delete) return std::nullopt;
    if (!OnlyFields(m.fields, {"Message"})) return Invalid("a chat document holds only Message");
    // Must precede the lookup below: indexing a const JSON object needs the key to exist.
    if (!m.fields.contains("Message")) return std::nullopt;
    const Value& message = m.fields["Message"];
    if (!message.is_string()) return Invalid("Message must be text");
    if (CodePoints(message.get_ref<const std::string&>()) > protocol::kMaxChatMessage)
        return Invalid("a chat message has at most " + std::to_string(protocol::kMaxChatMessage) +
                       " characters");
    return std::nullopt;
}

}  // namespace server
