#pragma once
// One document write and how it turns the stored document into the next one.
#include <cstdint>
#include <optional>
#include <variant>

#include "protocol/Error.hpp"
#include "protocol/Path.hpp"
#include "protocol/Value.hpp"

namespace protocol {

/// The kinds of write.
enum class MutationKind { Set, Merge, Update, Delete };

/// A write of one document, optionally conditional on the version it was read at.
struct Mutation {
    MutationKind kind = MutationKind::Set;
    Path path;
    Value fields = Value::object();
    /// Write only if the document is at this version (0: only if it does not exist).
    std::optional<std::int64_t> ifVersion;
};

/// The document after a mutation: its fields, or none when it is deleted.
using MutationOutcome = std::variant<std::optional<Value>, Error>;

/// Applies `mutation` to the current document (none if missing) at version `currentVersion`.
MutationOutcome ApplyMutation(const std::optional<Value>& current, std::int64_t currentVersion,
                              const Mutation& mutation, std::int64_t nowMicros);

/// The wire name of a kind ("set", "merge", "update", "delete").
const char* MutationKindName(MutationKind kind);
/// The kind for a wire name, none when unknown.
std::optional<MutationKind> MutationKindFromName(std::string_view name);

}  // namespace protocol
