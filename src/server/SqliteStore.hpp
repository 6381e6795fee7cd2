#pragma once
// SQLite storage: WAL, synchronous FULL, one committer thread that groups concurrent batches.
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "server/CommittedDocuments.hpp"
#include "server/Sqlite.hpp"
#include "server/Store.hpp"

namespace server {

/// Documents in one SQLite file.
class SqliteStore : public Store {
  public:
    /// Opens or creates the database file; throws std::runtime_error on failure.
    explicit SqliteStore(const std::string& path);
    ~SqliteStore() override;

    std::optional<protocol::DocumentEntry> Get(const protocol::Path& path) override;
    std::vector<protocol::DocumentEntry> List(const protocol::Path& collection) override;
    void Commit(std::vector<protocol::Mutation> batch, CommitGuard guard,
                std::function<void(CommitResult)> done) override;
    void SetRemoteChangeHandler(std::function<void(std::vector<Change>)>) override {}
    void Close() override;

  private:
    struct Pending {
        std::vector<protocol::Mutation> batch;
        CommitGuard guard;
        std::function<void(CommitResult)> done;
    };
    struct Reader;
    struct WriterStatements;
    void CommitLoop();
    void TakeGroup(std::deque<Pending>& group);
    void CheckpointLoop();
    void RequestCheckpoint();
    void CommitGroup(WriterStatements& statements, std::deque<Pending>& group);
    /// An idle reader connection, or a new one when all are busy.
    std::unique_ptr<Reader> TakeReader();
    /// Keeps `reader` for the next read unless enough are idle.
    void ReturnReader(std::unique_ptr<Reader> reader);

    std::string path_;
    SqliteConnection writer_;
    std::int64_t seq_ = 0;
    std::mutex readMutex_;
    std::vector<std::unique_ptr<Reader>> idleReaders_;
    std::mutex queueMutex_;
    std::condition_variable queueReady_;
    std::deque<Pending> queue_;
    bool closing_ = false;
    std::unique_ptr<WriterStatements> statements_;
    CommittedDocuments committed_;  // the committer's alone
    std::thread committer_;
    std::mutex checkpointMutex_;
    std::condition_variable checkpointReady_;
    bool checkpointWanted_ = false, checkpointStop_ = false;
    std::thread checkpointer_;
};

}  // namespace server
