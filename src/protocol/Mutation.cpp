/*
 * Computes the document that results from a write, and maps write kinds to their wire names and
 * back. ApplyMutation checks the version condition, builds the next fields, fills in server times
 * and then checks the size. It stores nothing: the result or the error goes back to the caller.
 */
#include "protocol/Mutation.hpp"

#include "protocol/Limits.hpp"

namespace protocol {

MutationOutcome ApplyMutation(const std::optional<Value>& current, std::int64_t currentVersion,
                              const Mutation& mutation, std::int64_t nowMicros) {
    if (mutation.ifVersion) {
        // A missing document counts as version 0 whatever currentVersion says, so ifVersion 0
        // means create only.
        std::int64_t seen = current ? currentVersion : 0;
        if (seen != *mutation.ifVersion)
            return Error{codes::kConflict, "document changed since it was read"};
    }
    Value next;
    switch (mutation.kind) {
        case MutationKind::Delete:
            // An empty optional means deleted. Deleting a missing document succeeds too, unless
            // the version condition fails.
            return std::optional<Value>{};
        case MutationKind::Set:
            next = mutation.fields;
            break;
        case MutationKind::Update:
            if (!current) return Error{codes::kNotFound, "no document to update"};
            [[fallthrough]];
        case MutationKind::Merge:
            next = current ? *current : Value::object();
            // The merge is shallow: {"a":{"x":1}} merged with {"a":{"y":2}} gives {"a":{"y":2}}.
            for (const auto& [key, value] : mutation.fields.items()) next[key] = value;
            break;
    }
    // Must precede the size check, since a filled time can be longer: {"$serverTime":true} takes
    // 20 bytes, a 16-digit time 26.
    FillServerTimestamps(next, nowMicros);
    if (next.dump().size() > kMaxDocumentBytes)
        return Error{codes::kTooLarge, "document larger than 1 MiB"};
    return std::optional<Value>{std::move(next)};
}

const char* MutationKindName(MutationKind kind) {
    switch (kind) {
        case MutationKind::Set:
            return "set";
        case MutationKind::Merge:
            return "merge";
        case MutationKind::Update:
            return "update";
        case MutationKind::Delete:
            return "delete";
    }
    return "set";
}

std::optional<MutationKind> MutationKindFromName(std::string_view name) {
    if (name == "set") return MutationKind::Set;
    if (name == "merge") return MutationKind::Merge;
    if (name == "update") return MutationKind::Update;
    if (name == "delete") return MutationKind::Delete;
    return std::nullopt;
}

}  // namespace protocol
