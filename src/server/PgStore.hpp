#pragma once
// PostgreSQL storage shared by several server instances; changes fan out by LISTEN/NOTIFY.
#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "server/PgCommitCall.hpp"
#include "server/PgConnection.hpp"
#include "server/PgRowCache.hpp"
#include "server/ReconnectBackoff.hpp"
#include "server/Store.hpp"

namespace server {

/// Documents in one PostgreSQL database.
class PgStore : public Store {
  public:
    /// Connects and creates the tables if needed; throws std::runtime_error on failure.
    explicit PgStore(std::string url);
    ~PgStore() override;

    std::optional<protocol::DocumentEntry> Get(const protocol::Path& path) override;
    std::vector<protocol::DocumentEntry> List(const protocol::Path& collection) override;
    void Commit(std::vector<protocol::Mutation> batch, CommitGuard guard,
                std::function<void(CommitResult)> done) override;
    void SetRemoteChangeHandler(std::function<void(std::vector<Change>)> handler) override;
    void SetResyncHandler(std::function<void()> handler) override;
    void Close() override;

  private:
    struct Pending {
        std::vector<protocol::Mutation> batch;
        CommitGuard guard;
        std::function<void(CommitResult)> done;
    };
    enum class Wait { kBackoff, kNone };
    // A new connection, unless the back-off says not yet (then StorageUnavailable). One that
    // replaces a connection just found dead is tried at once: another thread's failed
    // attempt in the same blip must not fail this request too.
    std::unique_ptr<PgConnection> Connect(Wait wait = Wait::kBackoff);
    std::unique_ptr<PgConnection> Borrow();
    // Runs `read` on a pooled connection; one found lost is replaced and `read` runs again.
    template <typename Read>
    auto WithReader(const Read& read);
    void Return(std::unique_ptr<PgConnection> c);
    void CommitLoop();
    std::vector<CommitResult> CommitGroup(std::deque<Pending>& group);
    // The writer was found lost before a transaction began.
    struct StaleWriter {};
    // Rows by path string: a document, or none for no row.
    using KnownRows = std::map<std::string, std::optional<protocol::DocumentEntry>>;
    // A group applied to the rows it assumes, with provisional versions: the call, each
    // batch's result and each row's last write.
    struct Written {
        protocol::Path path;
        std::optional<protocol::Value> fields;
        std::int64_t version = 0;
        std::size_t bytes = 0;
    };
    struct Plan {
        PgCommitCall call;
        std::vector<CommitResult> results;
        std::map<std::string, Written> written;
    };
    std::vector<CommitResult> CommitOnWriter(std::deque<Pending>& group);
    // Every path the group touches, sorted: locked in this order by every instance.
    static std::vector<std::string> PathsOf(const std::deque<Pending>& group);
    // The rows of `paths` as this instance knows them; the ones it does not know are read.
    KnownRows Assumed(PgConnection& c, const std::vector<std::string>& paths);
    Plan Planned(std::deque<Pending>& group, KnownRows state);
    void ListenLoop(std::unique_ptr<PgConnection> listening);
    // The changes of other instances' notes, in order, with the documents they did not
    // carry; throws when one of those is no longer kept.
    std::vector<Change> Received(const std::vector<protocol::Value>& notes);
    // Drops kept bodies once they are old, now and then.
    void PruneLoop();
    // Keeps a row this instance uses in step with another instance's change of it.
    void Learn(const Change& change);
    static std::map<std::string, protocol::DocumentEntry> ParseRows(const PgResult& result);
    // The stored rows of `paths` (by path string), in one round trip.
    static std::map<std::string, protocol::DocumentEntry> ReadRows(
        PgConnection& c, const std::vector<std::string>& paths);

    std::string url_;
    ReconnectBackoff backoff_{"PostgreSQL"};
    std::unique_ptr<PgConnection> writer_;
    PgRowCache rows_;
    // The writer's backend, whose notifications are this instance's own; a reconnect
    // changes it, and the listener thread reads it.
    std::atomic<int> writerPid_{0};
    std::mutex poolMutex_;
    std::vector<std::unique_ptr<PgConnection>> pool_;
    std::mutex queueMutex_;
    std::condition_variable queueReady_;
    std::condition_variable pruneDue_;
    std::deque<Pending> queue_;
    bool closing_ = false;
    std::mutex handlerMutex_;
    std::function<void(std::vector<Change>)> handler_;
    std::function<void()> resync_;
    std::atomic<bool> stopListening_{false};
    std::thread committer_;
    std::thread listener_;
    std::thread pruner_;
};

}  // namespace server
