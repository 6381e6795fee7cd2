/*
 * Stores documents as JSON text rows and hands each write to a single committer thread. Commit
 * only queues a batch; CommitLoop takes whatever has gathered, CommitGroup runs it as one
 * transaction on the writer connection, and only then are the callbacks answered. Get and List use
 * separate pooled connections, so they see committed data and never the open transaction. A second
 * thread moves the WAL into the main file when a hook on the writer reports that it has grown. The
 * version counter, the prepared write statements and the cache of committed documents belong to
 * the committer once it runs, so they need no lock.
 */
#include "server/SqliteStore.hpp"

#include <sqlite3.h>

#include <filesystem>
#include <stdexcept>
#include <unordered_map>

#include "base/Log.hpp"
#include "server/BatchApplier.hpp"
#include "server/DirectWrites.hpp"

namespace server {
namespace {

// Every statement leaves an existing database as it is, since this runs on each start: OR IGNORE
// keeps a stored 'seq' instead of setting it back to 0. Without a rowid the rows lie in primary
// key order, so listing one parent by id is a single range scan.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS docs(parent TEXT NOT NULL, id TEXT NOT NULL, body TEXT NOT NULL,"
    " version INTEGER NOT NULL, PRIMARY KEY(parent, id)) WITHOUT ROWID;"
    "CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value INTEGER NOT NULL);"
    "INSERT OR IGNORE INTO meta VALUES('seq', 0);";
constexpr const char* kGet = "SELECT body, version FROM docs WHERE parent = ?1 AND id = ?2";
constexpr const char* kList = "SELECT id, body, version FROM docs WHERE parent = ?1 ORDER BY id";
constexpr const char* kPut =
    "INSERT INTO docs(parent, id, body, version) VALUES(?1, ?2, ?3, ?4)"
    " ON CONFLICT(parent, id) DO UPDATE SET body = excluded.body, version = excluded.version";
constexpr const char* kDelete = "DELETE FROM docs WHERE parent = ?1 AND id = ?2";
constexpr const char* kSetSeq = "UPDATE meta SET value = ?1 WHERE key = 'seq'";
// Bounds one transaction: with 600 batches waiting, the first group takes 512 and the other 88 go
// into the next.
constexpr std::size_t kMaxGroup = 512;
// How many idle connections are kept, not how many reads may run at once: a fifth concurrent read
// opens a connection of its own.
constexpr std::size_t kReaders = 4;
constexpr int kDirectFrames = 8;
constexpr int kCheckpointPages = 1000;
constexpr const char* kRestore = "restore it together with its -wal file from a backup";

// A document as stored, with the size of its JSON.
struct Stored {
    std::optional<protocol::DocumentEntry> entry;
    std::size_t bytes = 0;
};

Stored ReadStored(SqliteStatement& get, const protocol::Path& path) {
    get.Bind(1, path.Parent().String()).Bind(2, path.Id());
    Stored stored;
    if (get.Step()) {
        auto body = get.Text(0);
        stored = {protocol::DocumentEntry{path.Id(), protocol::Value::parse(body), get.Int(1)},
                  body.size()};
    }
    // A statement left on a row keeps its read snapshot open, which would show later reads old
    // data and hold back checkpoints.
    get.Reset();
    return stored;
}

std::optional<protocol::DocumentEntry> ReadOne(SqliteStatement& get, const protocol::Path& path) {
    return ReadStored(get, path).entry;
}

// The journal mode is stored in the file, but synchronous belongs to a connection, so each
// connection is opened through here.
SqliteConnection OpenConfigured(const std::string& path) {
    SqliteConnection c(path);
    c.Exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;");
    return c;
}

// A type of its own lets OpenChecked tell a finished damage report from other failures.
struct Damaged : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A damaged file served as it is gives missing documents and wrong versions: the server
// does not start on one. The WAL beside the file is read with it, as part of it.
void RefuseDamaged(SqliteConnection& c, const std::string& path) {
    std::string problems;
    try {
        // The check gives one row "ok", or up to five rows of problems, which are joined with ";
        // ". A file too broken for the check to run throws instead, and that counts as damage too.
        SqliteStatement check(c.Handle(), "PRAGMA quick_check(5)");
        while (check.Step()) {
            if (check.Text(0) == "ok") return;
            problems += (problems.empty() ? "" : "; ") + check.Text(0);
        }
    } catch (const std::runtime_error& e) {
        problems = e.what();
    }
    throw Damaged(path + " is damaged (" + problems + "); " + kRestore);
}

SqliteConnection OpenChecked(const std::string& path) {
    // SQLite reads an empty file as a new database; the store never leaves one empty.
    std::error_code ec;
    // For a missing file file_size sets ec, so a new path passes this test and the database is
    // created below.
    if (std::filesystem::file_size(path, ec) == 0 && !ec)
        throw std::runtime_error(path + " is empty (0 bytes), which no database file is; " +
                                 kRestore);
    try {
        auto c = OpenConfigured(path);
        RefuseDamaged(c, path);
        // Damaged is itself a runtime_error, so its handler has to come first; otherwise the
        // message would be wrapped a second time.
        return c;
    } catch (const Damaged&) {
        throw;
    } catch (const std::runtime_error& e) {
        throw std::runtime_error(path + " cannot be opened as a database (" + e.what() + "); " +
                                 kRestore);
    }
}

}  // namespace

struct SqliteStore::Reader {
    explicit Reader(const std::string& path)
        : connection(OpenConfigured(path)),
          get(connection.Handle(), kGet),
          list(connection.Handle(), kList) {}
    // Declared before the statements: members are destroyed in reverse, so the statements are
    // finalized before their connection closes.
    SqliteConnection connection;
    SqliteStatement get;
    SqliteStatement list;
};

struct SqliteStore::WriterStatements {
    explicit WriterStatements(sqlite3* db)
        : get(db, kGet), put(db, kPut), del(db, kDelete), setSeq(db, kSetSeq) {}
    SqliteStatement get, put, del, setSeq;
};

SqliteStore::SqliteStore(const std::string& path) : path_(path), writer_(OpenChecked(path)) {
    writer_.Exec(kSchema);
    // Versions live in the rows; the meta row only remembers the version of a delete.
    SqliteStatement seq(writer_.Handle(),
                        "SELECT max((SELECT value FROM meta WHERE key = 'seq'),"
                        " coalesce((SELECT max(version) FROM docs), 0))");
    // The larger of both sources wins: rows up to 12 with a meta value of 9 give 12, rows up to 7
    // with 9 give 9. The coalesce is needed for an empty table, because SQLite's max() of two
    // values is NULL when either is.
    if (seq.Step()) seq_ = seq.Int(0);
    // Checkpoints run beside the commits, not inside them.
    writer_.Exec("PRAGMA wal_autocheckpoint=0");
    sqlite3_wal_hook(
        writer_.Handle(),
        [](void* self, sqlite3*, const char*, int pages) {
            if (pages >= kCheckpointPages) static_cast<SqliteStore*>(self)->RequestCheckpoint();
            return SQLITE_OK;
        },
        this);
    checkpointer_ = std::thread([this] { CheckpointLoop(); });
    // The readers prepare their statements at once, which needs the tables made above.
    for (std::size_t i = 0; i < kReaders; ++i)
        idleReaders_.push_back(std::make_unique<Reader>(path));
    statements_ = std::make_unique<WriterStatements>(writer_.Handle());
    // Started last, because the loop uses statements_ and seq_ without a lock.
    committer_ = std::thread([this] { CommitLoop(); });
}

SqliteStore::~SqliteStore() {
    // Destroying a thread that is still joinable ends the process, so both are joined here if
    // Close was not called before.
    Close();
}

std::unique_ptr<SqliteStore::Reader> SqliteStore::TakeReader() {
    {
        std::lock_guard lock(readMutex_);
        if (!idleReaders_.empty()) {
            auto reader = std::move(idleReaders_.back());
            idleReaders_.pop_back();
            return reader;
        }
    }
    // Opened after the lock is released, so a slow open does not hold up other reads.
    return std::make_unique<Reader>(path_);
}

void SqliteStore::ReturnReader(std::unique_ptr<Reader> reader) {
    std::lock_guard lock(readMutex_);
    // A surplus reader is not stored, and its connection closes with the unique_ptr.
    if (idleReaders_.size() < kReaders) idleReaders_.push_back(std::move(reader));
}

std::optional<protocol::DocumentEntry> SqliteStore::Get(const protocol::Path& path) {
    auto reader = TakeReader();
    auto entry = ReadOne(reader->get, path);
    ReturnReader(std::move(reader));
    return entry;
}

std::vector<protocol::DocumentEntry> SqliteStore::List(const protocol::Path& collection) {
    auto reader = TakeReader();
    std::vector<protocol::DocumentEntry> docs;
    auto& list = reader->list;
    list.Bind(1, collection.String());
    while (list.Step()) {
        docs.push_back({list.Text(0), protocol::Value::parse(list.Text(1)), list.Int(2)});
    }
    list.Reset();
    ReturnReader(std::move(reader));
    return docs;
}

void SqliteStore::Commit(std::vector<protocol::Mutation> batch, CommitGuard guard,
                         std::function<void(CommitResult)> done) {
    bool queued = false;
    {
        std::lock_guard lock(queueMutex_);
        // Close sets the flag under the same mutex, so a batch is either queued in time to be
        // committed or refused here, with `done` run on the calling thread.
        if (!closing_) {
            // Only the committer commits: the calling I/O thread never waits for an fsync.
            queue_.push_back({std::move(batch), std::move(guard), std::move(done)});
            queued = true;
        }
    }
    // Woken after the lock is let go, the committer does not wake only to wait for it.
    if (queued) return queueReady_.notify_one();
    done(protocol::Error{protocol::codes::kUnavailable, "server is stopping"});
}

// The caller holds queueMutex_. Batches leave in the order they came, which is also the order of
// their versions.
void SqliteStore::TakeGroup(std::deque<Pending>& group) {
    // Everything queued while the last fsync ran shares the next one.
    while (!queue_.empty() && group.size() < kMaxGroup) {
        group.push_back(std::move(queue_.front()));
        queue_.pop_front();
    }
}

void SqliteStore::CommitLoop() {
    for (;;) {
        std::deque<Pending> group;
        {
            std::unique_lock lock(queueMutex_);
            queueReady_.wait(lock, [&] { return closing_ || !queue_.empty(); });
            // The wait ends with an empty queue only when closing, so batches queued before Close
            // are still committed.
            if (queue_.empty()) return;
            TakeGroup(group);
        }
        CommitGroup(*statements_, group);
    }
}

void SqliteStore::CommitGroup(WriterStatements& s, std::deque<Pending>& group) {
    SqliteStatement* get = &s.get;
    SqliteStatement* put = &s.put;
    SqliteStatement* del = &s.del;
    SqliteStatement* setSeq = &s.setSeq;
    bool deleted = false;
    // The group's writes, known to the checks of its later batches and remembered as
    // committed once the group is.
    std::unordered_map<std::string, Stored> written;
    // Reads look first in the group's own writes, then in the cache, then in the table. The order
    // matters, as the cache may still hold what an earlier batch of this group replaced. A cached
    // absence counts as a hit and spares the query.
    TransactionView txn{
        [&](const protocol::Path& p) {
            auto key = p.String();
            if (auto w = written.find(key); w != written.end()) return w->second.entry;
            if (auto* known = committed_.Find(key)) return *known;
            auto stored = ReadStored(*get, p);
            committed_.Remember(key, stored.entry, stored.bytes);
            return stored.entry;
        },
        [&](const protocol::Path& p, const std::optional<protocol::Value>& fields, std::int64_t v) {
            deleted = deleted || !fields;
            Stored& stored = written[p.String()];
            if (fields) {
                std::string body = fields->dump();
                put->Bind(1, p.Parent().String()).Bind(2, p.Id()).Bind(3, body).Bind(4, v);
                put->Step();
                put->Reset();
                stored = {protocol::DocumentEntry{p.Id(), *fields, v}, body.size()};
            } else {
                del->Bind(1, p.Parent().String()).Bind(2, p.Id());
                del->Step();
                del->Reset();
                // The deletion is recorded as an empty entry, not left out: a later batch would
                // otherwise fall through to the cache and could find the old document.
                stored = {};
            }
        }};
    std::vector<CommitResult> results;
    // Counted in a local, so a failed group leaves seq_ unchanged. Each batch takes a number even
    // if it is refused: from 40, three batches get 41, 42 and 43, and a refused second one leaves
    // a gap at 42.
    std::int64_t seq = seq_;
    try {
        // IMMEDIATE takes the write lock at the start, so the group cannot fail halfway when a
        // read would have to turn into a write.
        writer_.Exec("BEGIN IMMEDIATE");
        std::int64_t now = protocol::NowMicros();
        for (auto& pending : group)
            results.push_back(ApplyBatch(txn, pending.batch, pending.guard, ++seq, now));
        // A deleted row takes its version with it. If the highest row is 50 and a delete was 51, a
        // restart without this would count from 50 and give out 51 again.
        if (deleted) {
            setSeq->Bind(1, seq);
            setSeq->Step();
            setSeq->Reset();
        }
        writer_.Exec("COMMIT");
        seq_ = seq;
        for (auto& [key, stored] : written)
            committed_.Remember(key, std::move(stored.entry), stored.bytes);
    } catch (const std::exception& e) {
        base::LogError(std::string("commit failed: ") + e.what());
        // What the checks read inside the transaction may have been its own writes.
        committed_.Clear();
        // ROLLBACK itself fails when no transaction is open, as after a failed BEGIN; the first
        // error is the one already logged.
        try {
            writer_.Exec("ROLLBACK");
        } catch (const std::exception&) {
        }
        // Nothing of the group was stored, so results gathered before the failure are replaced for
        // all its batches.
        results.assign(group.size(),
                       protocol::Error{protocol::codes::kUnavailable, "storage failure"});
    }
    // A lone commit with nothing behind it writes its few frames itself (its answer and the
    // first snapshots), which spares the hop to each connection's I/O thread.
    bool alone = false;
    if (group.size() == 1) {
        std::lock_guard lock(queueMutex_);
        alone = queue_.empty();
    }
    DirectWrites direct(alone ? kDirectFrames : 0);
    // Callbacks run on the committer thread with no lock held: they may call Commit, but must not
    // call Close, which joins this thread, and a slow one delays the next group.
    for (std::size_t i = 0; i < group.size(); ++i) group[i].done(std::move(results[i]));
}

void SqliteStore::RequestCheckpoint() {
    std::lock_guard lock(checkpointMutex_);
    checkpointWanted_ = true;
    checkpointReady_.notify_one();
}

void SqliteStore::CheckpointLoop() {
    SqliteConnection connection = OpenConfigured(path_);
    for (;;) {
        {
            std::unique_lock lock(checkpointMutex_);
            checkpointReady_.wait(lock, [&] { return checkpointWanted_ || checkpointStop_; });
            if (checkpointStop_) return;
            // Cleared before the work, so a request made during a checkpoint causes another one,
            // while several requests made before it merge.
            checkpointWanted_ = false;
        }
        try {
            // PASSIVE waits for neither readers nor the writer; pages it cannot copy yet stay in
            // the WAL for a later request.
            connection.Exec("PRAGMA wal_checkpoint(PASSIVE)");
        } catch (const std::exception& e) {
            base::LogError(std::string("checkpoint failed: ") + e.what());
        }
    }
}

void SqliteStore::Close() {
    {
        std::lock_guard lock(queueMutex_);
        closing_ = true;
        queueReady_.notify_all();
    }
    // The committer goes first, because its last commits may still signal the checkpointer. A
    // second call finds neither thread joinable.
    if (committer_.joinable()) committer_.join();
    {
        std::lock_guard lock(checkpointMutex_);
        checkpointStop_ = true;
        checkpointReady_.notify_one();
    }
    if (checkpointer_.joinable()) checkpointer_.join();
}

}  // namespace server
