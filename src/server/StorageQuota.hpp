#pragma once
// How much one user may keep of what it writes: every document a user's commit makes or
// grows is charged to that user, wherever it lies (its own paths, rooms, seats, other users'
// room entries), so nobody else can spend a user's quota. The service keeps each user's usage
// in a hidden record ("_usage/<uid>"), charged and checked inside the transaction of every
// commit.
#include <cstddef>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "protocol/Mutation.hpp"
#include "server/Store.hpp"

namespace server {

/// The limits of one user's storage.
struct StorageQuota {
    /// Documents the user has written.
    std::size_t documents = 2000;
    /// Encoded bytes of those documents.
    std::size_t bytes = 16u << 20;
    /// The same for an anonymous user (at most the above): an account that costs nothing.
    std::size_t anonymousDocuments = 200;
    std::size_t anonymousBytes = 1u << 20;
};

/// True for the uid of an anonymous sign-in.
bool IsAnonymousUid(const std::string& uid);

/// The usage record of `uid`.
protocol::Path UsagePath(const std::string& uid);

/// Charges what a commit writes to the user who commits it, within `quota`.
class QuotaLedger {
  public:
    /// `committer` is the user charged; none for the service's own commits.
    QuotaLedger(const StorageQuota& quota, const std::optional<std::string>& committer,
                const std::vector<protocol::Mutation>& batch);

    /// The records the commit reads and writes to charge its writer: locked with the batch.
    const std::vector<protocol::Path>& Reads() const { return reads_; }

    /// The usage record write for `rewrites` (deletes and shrinking writes credit the writer,
    /// never below zero), or `quota_exceeded` when the writer's storage would grow past the
    /// quota. Commits that do not grow it always pass.
    std::variant<std::vector<protocol::Mutation>, protocol::Error> Settle(
        const DocumentReader& read, const std::vector<Rewrite>& rewrites) const;

  private:
    std::size_t documents_ = 0, bytes_ = 0;
    std::optional<std::string> committer_;
    std::vector<protocol::Path> reads_;
};

}  // namespace server
