/*
 * Judges a proposed write and answers with a refusal, or with nothing when it may go ahead. Both
 * public checks let deletes through, refuse unknown fields next and only then look at values. For
 * the play lists, ListAfter works out what a list would hold once the write is applied, and
 * CheckList compares that with the stored list. Nothing here keeps state or changes the write.
 */
#include "server/PlayRules.hpp"

#include <algorithm>
#include <vector>

namespace server {
namespace {

using protocol::Error;
using protocol::MutationKind;
using protocol::Value;

// Refusals in these rules share one error code; only the text tells them apart.
Error Invalid(std::string why) {
    return Error{protocol::codes::kPermissionDenied, std::move(why)};
}

// The type test must come first, since get throws on a value such as text. A floating 3.0 is
// refused as well.
bool IsThrow(const Value& v) {
    return v.is_number_integer() && v.get<std::int64_t>() >= 1 && v.get<std::int64_t>() <= 6;
}

// The boards name a colour's pieces "<colour> 1" to "<colour> 4".
bool IsPieceOf(const std::string& colour, const Value& v) {
    if (!v.is_string()) return false;
    const std::string& name = v.get_ref<const std::string&>();
    // For "red", "red 3" passes: its 5 characters are 3 + 2, so the last one directly follows the
    // space. "red 12" fails on length.
    return name.size() == colour.size() + 2 && name.starts_with(colour + " ") &&
           name.back() >= '1' && name.back() <= '4';
}

std::size_t CodePoints(const std::string& text) {
    std::size_t n = 0;
    // Skips UTF-8 continuation bytes (10xxxxxx), so "é", stored as C3 A9, counts once.
    for (unsigned char c : text) n += (c & 0xC0) != 0x80;
    return n;
}

// The code points of UTF-8 `text` (a byte that starts no character counts as itself).
std::vector<char32_t> Decode(const std::string& text) {
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < text.size();) {
        auto c = static_cast<unsigned char>(text[i]);
        int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        // The mask keeps the payload bits of the lead byte. For C3 A9, extra is 1 and C3 & 1F
        // gives 3; the next byte then makes 3 * 64 + 41 = 233, which is U+00E9.
        char32_t cp = extra ? c & (0x3F >> extra) : c;
        std::size_t next = i + 1;
        // The bound on next keeps a sequence cut off at the end of the text from reading past it.
        for (int k = 0; k < extra && next < text.size(); ++k, ++next)
            cp = (cp << 6) | (static_cast<unsigned char>(text[next]) & 0x3F);
        out.push_back(cp);
        i = next;
    }
    return out;
}

// Characters that would act on another player's screen rather than show: controls (NUL,
// escape sequences) and the marks that turn the direction of text around.
bool IsHidden(char32_t c) {
    // The first range takes in tab and newline, so a message is a single line.
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F ||
           (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// The list `field` after the write: the written one, or the stored one when not written
// (for a replacing set, an unwritten list is gone).
Value ListAfter(const char* field, const std::optional<Value>& stored,
                const protocol::Mutation& m) {
    if (m.fields.contains(field)) return m.fields[field];
    // An unwritten list stays as stored, so it later compares equal to itself and passes.
    if (m.kind != MutationKind::Set && stored && stored->contains(field)) return (*stored)[field];
    return Value::array();
}

std::optional<Error> CheckList(const char* field, const std::optional<Value>& stored,
                               const protocol::Mutation& m, auto valid) {
    const Value after = ListAfter(field, stored, m);
    if (!after.is_array()) return Invalid(std::string(field) + " must be a list");
    const Value before = stored && stored->contains(field) && (*stored)[field].is_array()
                             ? (*stored)[field]
                             : Value::array();
    // Needed before the loop, which walks only the new list and would not notice entries missing
    // from its end.
    if (after.size() < before.size())
        return Invalid(std::string(field) + " may only grow");
    for (std::size_t i = 0; i < after.size(); ++i) {
        // With [3, 5] stored, [3, 4] is refused at entry 1, while [3, 5, 6] passes on to valid for
        // entry 2 alone. Stored entries are compared but not validated again.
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
    // An object without fields passes.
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
    // Settled before the lookup below, because indexing a const JSON object with a missing key is
    // undefined.
    if (!m.fields.contains("Message")) return std::nullopt;
    const Value& message = m.fields["Message"];
    if (!message.is_string()) return Invalid("Message must be text");
    const auto& text = message.get_ref<const std::string&>();
    // The limit is in characters, not bytes, and is applied before Decode builds its list.
    if (CodePoints(text) > protocol::kMaxChatMessage)
        return Invalid("a chat message has at most " + std::to_string(protocol::kMaxChatMessage) +
                       " characters");
    auto chars = Decode(text);
    if (std::any_of(chars.begin(), chars.end(), IsHidden))
        return Invalid("a chat message holds no control or direction characters");
    return std::nullopt;
}

}  // namespace server
