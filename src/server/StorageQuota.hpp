#pragma once
// How much one user may keep under the paths it owns: users/<uid> and below, and the rooms
// (with their seats) it created. The service keeps each user's usage in a hidden record
// ("_usage/<uid>"), charged and checked inside the transaction of every commit.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "protocol/Mutation.hpp"
#include "server/Store.hpp"

namespace server {

/// The limits of one user's storage.
struct StorageQuota {
    /// Documents the user owns.
    std::size_t documents = 2000;
    /// Encoded bytes of those documents.
    std::size_t bytes = 16u << 20;
};

/// The usage record of `uid`.
protocol::Path UsagePath(const std::string& uid);

/// Charges what a commit writes to the users who own it, within `quota`.
class QuotaLedger {
  public:
    /// Finds the creator of a room (outside the transaction; creators never change).
    using CreatorFinder = std::function<std::optional<std::string>(const std::string& roomId)>;
    /// `committer` is the user a new room is charged to; `creatorOf` names the creators of
    /// existing rooms.
    QuotaLedger(const StorageQuota& quota, const CreatorFinder& creatorOf,
                const std::optional<std::string>& committer,
                const std::vector<protocol::Mutation>& batch);

    /// The records the commit reads and writes to charge its owners: locked with the batch.
    const std::vector<protocol::Path>& Reads() const { return reads_; }

    /// The usage record writes for `rewrites` (deletes credit back), or `quota_exceeded`
    /// when a user whose storage grows would pass the quota. Deletes and shrinking writes
    /// always pass.
    std::variant<std::vector<protocol::Mutation>, protocol::Error> Settle(
        const DocumentReader& read, const std::vector<Rewrite>& rewrites) const;

  private:
    StorageQuota quota_;
    std::vector<protocol::Path> reads_;
};

}  // namespace server
