#pragma once
// Turns a batch of mutations into row writes against one open database transaction.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "server/Store.hpp"

namespace server {

/// The view of an open transaction that the applier reads and writes through.
struct TransactionView {
    /// Reads the committed-or-pending document at a path.
    std::function<std::optional<protocol::DocumentEntry>(const protocol::Path&)> read;
    /// Writes (fields) or deletes (none) the row of a path at a version.
    std::function<void(const protocol::Path&, const std::optional<protocol::Value>&, std::int64_t)>
        write;
};

/// Applies one batch all-or-nothing: `guard` and every mutation are checked before any row
/// is written.
CommitResult ApplyBatch(const TransactionView& txn, const std::vector<protocol::Mutation>& batch,
                        const CommitGuard& guard, std::int64_t version, std::int64_t nowMicros);

}  // namespace server
