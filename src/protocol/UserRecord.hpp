#pragma once
// The fields of a user record ("users/<uid>") that the service keeps beside the user's own:
// the name's search key and the account's handle, and the check of what a user writes there.
#include <optional>
#include <string>

#include "protocol/Error.hpp"
#include "protocol/Mutation.hpp"

namespace protocol {

/// The display name's search key (SearchKey of "Name"), kept by the service.
inline constexpr const char* kNameKeyField = "NameKey";
/// The handle of the user's social account, unique, kept by the service.
inline constexpr const char* kHandleField = "Handle";

/// True for a write of a user record itself (not of its room entries).
bool IsUserRecordWrite(const Mutation& m);
/// None when a user may make the write `m` of its own record: a "Name" it writes is a clean
/// display name, and it writes neither of the fields the service keeps.
std::optional<Error> CheckUserRecordWrite(const Mutation& m);
/// Adds to the write `m` the fields the service keeps: the key of the "Name" it writes, and
/// `handle` when there is one.
void AddKeptUserFields(Mutation& m, const std::optional<std::string>& handle);
/// The kept fields that `record` (a stored user record) should hold, given its account's
/// handle: none when it holds them already.
std::optional<Value> MissingKeptUserFields(const Value& record,
                                           const std::optional<std::string>& handle);

}  // namespace protocol
