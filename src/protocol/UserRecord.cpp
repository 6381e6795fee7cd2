/*
 * Guards and fills the fields of a user record that are kept beside the user's own.
 * CheckUserRecordWrite must see a write before AddKeptUserFields does, because it refuses the very
 * fields the latter adds. MissingKeptUserFields works out the same two fields for a record already
 * stored, returning just those that differ.
 */
#include "protocol/UserRecord.hpp"

#include "protocol/Account.hpp"
#include "protocol/TextKey.hpp"

namespace protocol {

bool IsUserRecordWrite(const Mutation& m) {
    const auto& s = m.path.Segments();
    // Exactly two segments: users/u1 matches, users/u1/myRooms/r1 does not.
    return s.size() == 2 && s[0] == "users";
}

std::optional<Error> CheckUserRecordWrite(const Mutation& m) {
    if (!IsUserRecordWrite(m) || m.kind == MutationKind::Delete) return std::nullopt;
    // Presence alone is refused, even with a null value.
    for (const char* kept : {kNameKeyField, kHandleField}) {
        if (m.fields.contains(kept))
            return Error{codes::kPermissionDenied,
                         std::string("\"") + kept + "\" is kept by the service"};
    }
    auto name = m.fields.find("Name");
    if (name == m.fields.end() || name->is_null()) return std::nullopt;
    if (!name->is_string()) return Error{codes::kInvalidArgument, "\"Name\" must be a string"};
    const auto& text = name->get_ref<const std::string&>();
    // Stored as written: a name padded with spaces would sort and show unlike its key.
    if (CleanDisplayName(text) != text) return BadDisplayName(text);
    return std::nullopt;
}

void AddKeptUserFields(Mutation& m, const std::optional<std::string>& handle) {
    if (!IsUserRecordWrite(m) || m.kind == MutationKind::Delete) return;
    // A write that sets "Name" to null also sets the key to null; one without "Name" adds no key.
    if (auto name = m.fields.find("Name"); name != m.fields.end())
        m.fields[kNameKeyField] =
            name->is_string() ? Value(SearchKey(name->get<std::string>())) : Value(nullptr);
    if (handle) m.fields[kHandleField] = *handle;
}

std::optional<Value> MissingKeptUserFields(const Value& record,
                                           const std::optional<std::string>& handle) {
    Value missing = Value::object();
    if (auto name = record.find("Name"); name != record.end() && name->is_string()) {
        std::string key = SearchKey(name->get<std::string>());
        // An absent key reads as null, which differs from any string, so absent and outdated keys
        // are both reported.
        if (record.value(kNameKeyField, Value()) != key) missing[kNameKeyField] = key;
    }
    if (handle && record.value(kHandleField, Value()) != *handle) missing[kHandleField] = *handle;
    if (missing.empty()) return std::nullopt;
    return missing;
}

}  // namespace protocol
