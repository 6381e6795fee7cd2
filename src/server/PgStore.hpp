#pragma once
// PostgreSQL storage shared by several server instances; changes fan out by LISTEN/NOTIFY.
#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "server/PgConnection.hpp"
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
    // A new connection, unless the back-off says not yet (then StorageUnavailable).
    std::unique_ptr<PgConnection> Connect();
    std::unique_ptr<PgConnection> Borrow();
    // Runs `read` on a pooled connection; one found lost is replaced and `read` runs again.
    template <typename Read>
    auto WithReader(const Read& read);
    void Return(std::unique_ptr<PgConnection> c);
    void CommitLoop();
    std::vector<CommitResult> CommitGroup(std::deque<Pending>& group);
    // The writer was found lost before a transaction began.
    struct StaleWriter {};
    std::vector<CommitResult> CommitOnWriter(std::deque<Pending>& group);
    void ListenLoop(std::unique_ptr<PgConnection> listening);
    // The statement reading the stored rows of `paths`, and its rows by path string.
    static PgConnection::Statement ReadRowsStatement(const std::vector<std::string>& paths);
    static std::map<std::string, protocol::DocumentEntry> ParseRows(const PgResult& result);
    // The stored rows of `paths` (by path string), in one round trip.
    static std::map<std::string, protocol::DocumentEntry> ReadRows(
        PgConnection& c, const std::vector<std::string>& paths);

    std::string url_;
    ReconnectBackoff backoff_{"PostgreSQL"};
    std::unique_ptr<PgConnection> writer_;
    // The writer's backend, whose notifications are this instance's own; a reconnect
    // changes it, and the listener thread reads it.
    std::atomic<int> writerPid_{0};
    std::mutex poolMutex_;
    std::vector<std::unique_ptr<PgConnection>> pool_;
    std::mutex queueMutex_;
    std::condition_variable queueReady_;
    std::deque<Pending> queue_;
    bool closing_ = false;
    std::mutex handlerMutex_;
    std::function<void(std::vector<Change>)> handler_;
    std::function<void()> resync_;
    std::atomic<bool> stopListening_{false};
    std::thread committer_;
    std::thread listener_;
};

}  // namespace server
