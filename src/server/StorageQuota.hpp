#pragma once
// How much one user may keep of what it writes: every document is charged to the user who
// wrote its stored version, wherever it lies (its own paths, rooms, seats, other users' room
// entries), so nobody else can spend a user's quota; rewriting or deleting it gives that
// user its room back. The service keeps each user's usage in a hidden record
// ("_usage/<uid>") and who paid for each document of a room and of the room entries naming
// it in another ("_paid/<roomId>"), both charged and checked inside the transaction of
// every commit.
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

/// The record of who paid for the documents of room `roomId` and its room entries.
protocol::Path PaidPath(const std::string& roomId);

/// The users a room's record of payers names.
std::vector<std::string> PayersIn(const std::optional<protocol::DocumentEntry>& record);

/// The usage record of `uid`.
protocol::Path UsagePath(const std::string& uid);

/// Charges what a commit writes to the user who commits it, within `quota`.
class QuotaLedger {
  public:
    /// The payers a room's record names (read outside the transaction).
    using PayerFinder = std::function<std::vector<std::string>(const std::string& roomId)>;
    /// `committer` is the user charged; none for the service's own commits.
    QuotaLedger(const StorageQuota& quota, const std::optional<std::string>& committer,
                const std::vector<protocol::Mutation>& batch, const PayerFinder& payersOf);

    /// The records the commit reads and writes to charge its writer: locked with the batch.
    const std::vector<protocol::Path>& Reads() const { return reads_; }

    /// The usage and payer record writes for `rewrites` (what a rewrite replaces is credited
    /// to the user who paid for it, what it writes charged to the committer), or
    /// `quota_exceeded` when the committer's storage would grow past its quota, or `conflict`
    /// when a payer changed since the payers were read. Commits that do not grow the
    /// committer's storage always pass.
    std::variant<std::vector<protocol::Mutation>, protocol::Error> Settle(
        const DocumentReader& read, const std::vector<Rewrite>& rewrites) const;

  private:
    std::size_t documents_ = 0, bytes_ = 0;
    std::optional<std::string> committer_;
    std::vector<protocol::Path> reads_;
    void Read(const protocol::Path& path);
};

}  // namespace server
