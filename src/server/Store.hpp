#pragma once
// Durable document storage behind the service: SQLite or PostgreSQL.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "protocol/Error.hpp"
#include "protocol/Mutation.hpp"
#include "protocol/Query.hpp"

namespace server {

/// One document as changed by a commit: its new fields (none when deleted) and version.
struct Change {
    protocol::Path path;
    std::optional<protocol::Value> fields;
    std::int64_t version = 0;
    /// Set when the write was a push trigger (an invitation entry); see PushRouter.
    bool challenge = false;
};

/// Storage that cannot be reached just now (a lost database connection); the request is
/// answered `unavailable` rather than `internal`.
class StorageUnavailable : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

/// The result of one commit: the changes, or the error that refused the whole batch.
using CommitResult = std::variant<std::vector<Change>, protocol::Error>;

/// Reads a document as an open transaction sees it.
using DocumentReader = std::function<std::optional<protocol::DocumentEntry>(const protocol::Path&)>;

/// One document as a batch rewrote it: its fields before and after (none: no document).
struct Rewrite {
    protocol::Path path;
    std::optional<protocol::Value> before, after;
};

/// A check run inside the commit's transaction, against the state the batch writes over.
struct CommitGuard {
    /// Paths the check reads besides the batch's own (locked and read with them).
    std::vector<protocol::Path> reads;
    /// None to go on, else the refusal of the whole batch; may append the service's own
    /// records to the batch. Empty: no check.
    std::function<std::optional<protocol::Error>(const DocumentReader&,
                                                 std::vector<protocol::Mutation>&)>
        check;
    /// Run once the batch is applied, on what it rewrote (`read` sees the batch's writes):
    /// the service's own writes that go with it, or the refusal of the whole batch.
    /// Empty: none.
    std::function<std::variant<std::vector<protocol::Mutation>, protocol::Error>(
        const DocumentReader&, const std::vector<Rewrite>&)>
        settle;
};

/// Storage interface; implementations are thread-safe.
class Store {
  public:
    virtual ~Store() = default;
    /// Reads one document with its version.
    virtual std::optional<protocol::DocumentEntry> Get(const protocol::Path& path) = 0;
    /// Reads every document of a collection, ordered by id.
    virtual std::vector<protocol::DocumentEntry> List(const protocol::Path& collection) = 0;
    /// Checks `batch` with `guard` and applies it atomically and durably, in one transaction;
    /// `done` runs on a storage thread after the commit.
    virtual void Commit(std::vector<protocol::Mutation> batch, CommitGuard guard,
                        std::function<void(CommitResult)> done) = 0;
    /// Receives changes committed by other server instances on the same database.
    virtual void SetRemoteChangeHandler(std::function<void(std::vector<Change>)> handler) = 0;
    /// Runs `handler` when changes of other instances may have gone unheard (a lost
    /// notification connection, once it is back), so listeners can re-read what they
    /// watch. A store that hears every change never calls it.
    virtual void SetResyncHandler(std::function<void()> handler) { (void)handler; }
    /// Finishes queued commits and stops storage threads.
    virtual void Close() = 0;
};

/// Opens the store named by `url` ("sqlite:PATH" or "postgresql://..."); throws on failure.
std::unique_ptr<Store> OpenStore(const std::string& url);

}  // namespace server
