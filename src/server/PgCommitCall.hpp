#pragma once
// One call of the database's commit function: a whole commit group in one statement.
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "server/PgConnection.hpp"
#include "server/Store.hpp"

namespace server {

/// Builds the call that locks a group's rows, checks they are as the group assumed, takes
/// one version per batch and writes, deletes and notifies with those versions; or, when a
/// row has changed meanwhile, writes nothing and returns the rows as they are.
class PgCommitCall {
  public:
    /// The function's definition, replaced when an instance starts.
    static const char* Definition();
    /// The batch a provisional version stands for: versions -1, -2... are batches 0, 1...
    static std::size_t BatchOf(std::int64_t provisional);
    /// The provisional version of batch `batch`, in place until the database gives one.
    static std::int64_t Provisional(std::size_t batch);

    /// A call for `batches` batches whose notifications go to `channel`.
    PgCommitCall(std::size_t batches, std::string channel);
    /// Locks `path` and requires its row at `version` (0: no row).
    void Expect(const protocol::Path& path, std::int64_t version);
    /// Writes `fields` (none: deletes) to `path`, at the version of batch `batch`; returns
    /// the size of the body written.
    std::size_t Write(const protocol::Path& path, const std::optional<protocol::Value>& fields,
                      std::size_t batch);
    /// Tells the other instances of `change`, whose version is provisional: its fields go
    /// in the notification, or when too large are kept for them under its path and version.
    /// At most one change per path and batch.
    void Announce(const Change& change);
    /// The statement.
    PgConnection::Statement Statement() const;

    /// What the call answered: the batches' versions, or the rows that had changed.
    struct Stale {
        std::map<std::string, std::optional<protocol::DocumentEntry>> rows;
    };
    using Answer = std::variant<std::vector<std::int64_t>, Stale>;
    static Answer Read(const PgResult& result);

  private:
    std::size_t batches_;
    std::string channel_;
    std::map<std::string, std::pair<protocol::Path, std::int64_t>> expected_;
    std::vector<std::string> upParents_, upIds_, upBodies_, upBatches_, delParents_, delIds_;
    // Each written row's place among the writes, and its batch.
    std::map<std::string, std::pair<std::size_t, std::size_t>> upAt_;
    struct Kept {
        std::string path;
        std::size_t batch;
        std::string body;
    };
    std::vector<Kept> kept_;
    // Notification payloads, each "[" and its notes so far; the last one's size once sent.
    std::vector<std::string> notes_{"["};
    std::size_t noteBytes_ = 1;
};

}  // namespace server
