#include "server/PgStore.hpp"

#include <libpq-fe.h>
#include <poll.h>

#include <algorithm>
#include <map>
#include <stdexcept>

#include "base/Log.hpp"
#include "server/BatchApplier.hpp"
#include "server/PgCommitCall.hpp"
#include "server/PgConnection.hpp"

namespace server {
namespace {

constexpr const char* kChannel = "quartet_changes";
constexpr std::size_t kMaxGroup = 512;
// Rows of the documents this instance's commits touch, kept so a commit need not read them.
constexpr std::size_t kCacheBytes = 32u << 20;
// Tries of a group whose rows keep changing under it, or that meets a deadlock.
constexpr int kAttempts = 8;
// Kept bodies only bridge a commit and the other instances' fetch of them, which takes
// moments; one still missing after this is taken for notifications lost.
constexpr const char* kPrune = "DELETE FROM quartet_bodies WHERE at < now() - interval '2 minutes'";
constexpr auto kPruneEvery = std::chrono::seconds(10);

std::size_t Bytes(const std::optional<protocol::DocumentEntry>& row) {
    return row ? row->fields.dump().size() : 0;
}

PgRowCache::Known AsKnown(std::optional<protocol::DocumentEntry> row, std::int64_t version) {
    return PgRowCache::Known{std::move(row), version};
}

// An explicit transaction on the writer, rolled back unless committed: the locks its calls
// take stay held until it ends.
class HeldLocks {
  public:
    explicit HeldLocks(PgConnection& c) : c_(c) {}
    ~HeldLocks() {
        try {
            Rollback();
        } catch (const std::exception&) {
            // A lost connection has ended the transaction already.
        }
    }
    HeldLocks(const HeldLocks&) = delete;
    HeldLocks& operator=(const HeldLocks&) = delete;
    void Begin() {
        if (open_) return;
        c_.Run("BEGIN");
        open_ = true;
    }
    void Commit() { End("COMMIT"); }
    void Rollback() { End("ROLLBACK"); }

  private:
    void End(const char* how) {
        if (!open_) return;
        open_ = false;
        c_.Run(how);
    }
    PgConnection& c_;
    bool open_ = false;
};

// Other instances hear each batch's end state of a path, which is all its listeners see.
void AnnounceEndStates(PgCommitCall& call, const std::vector<Change>& changes) {
    for (auto it = changes.begin(); it != changes.end(); ++it) {
        if (std::none_of(std::next(it), changes.end(),
                         [&](const Change& later) { return later.path == it->path; }))
            call.Announce(*it);
    }
}

}  // namespace

PgStore::PgStore(std::string url) : url_(std::move(url)), rows_(kCacheBytes) {
    writer_ = std::make_unique<PgConnection>(url_);
    // Instances starting together must not race on the schema.
    writer_->Run("SELECT pg_advisory_lock(7101)");
    writer_->Run(
        "CREATE TABLE IF NOT EXISTS quartet_docs(parent TEXT NOT NULL, id TEXT NOT NULL,"
        " body TEXT NOT NULL, version BIGINT NOT NULL, PRIMARY KEY(parent, id))");
    writer_->Run("CREATE SEQUENCE IF NOT EXISTS quartet_seq");
    // Unlogged: a database crash also ends every LISTEN connection, and their instances
    // then read what they watch afresh.
    writer_->Run(
        "CREATE UNLOGGED TABLE IF NOT EXISTS quartet_bodies(version BIGINT NOT NULL,"
        " path TEXT NOT NULL, body TEXT NOT NULL, at TIMESTAMPTZ NOT NULL DEFAULT now(),"
        " PRIMARY KEY(version, path))");
    writer_->Run("CREATE INDEX IF NOT EXISTS quartet_bodies_at ON quartet_bodies(at)");
    writer_->Run(PgCommitCall::Definition());
    writer_->Run("SELECT pg_advisory_unlock(7101)");
    writerPid_ = PQbackendPID(writer_->Handle());
    // Listening before the constructor returns: a change committed right after would
    // otherwise go unheard.
    auto listening = std::make_unique<PgConnection>(url_);
    listening->Run((std::string("LISTEN ") + kChannel).c_str());
    committer_ = std::thread([this] { CommitLoop(); });
    listener_ =
        std::thread([this, c = std::move(listening)]() mutable { ListenLoop(std::move(c)); });
    pruner_ = std::thread([this] { PruneLoop(); });
}

PgStore::~PgStore() {
    Close();
}

std::unique_ptr<PgConnection> PgStore::Connect(Wait wait) {
    if (auto left = wait == Wait::kBackoff ? backoff_.Wait() : std::nullopt)
        throw StorageUnavailable("PostgreSQL unreachable; next attempt in " +
                                 std::to_string(left->count()) + " ms");
    try {
        auto c = std::make_unique<PgConnection>(url_);
        backoff_.Succeeded();
        return c;
    } catch (const StorageUnavailable& e) {
        backoff_.Failed(e.what());
        throw;
    }
}

std::unique_ptr<PgConnection> PgStore::Borrow() {
    {
        std::lock_guard lock(poolMutex_);
        if (!pool_.empty()) {
            auto c = std::move(pool_.back());
            pool_.pop_back();
            return c;
        }
    }
    return Connect();
}

void PgStore::Return(std::unique_ptr<PgConnection> c) {
    std::lock_guard lock(poolMutex_);
    if (pool_.size() < 8 && c->Ok()) pool_.push_back(std::move(c));
}

template <typename Read>
auto PgStore::WithReader(const Read& read) {
    for (int attempt = 0;; ++attempt) {
        // The others in the pool went through the same blip, so the second try is fresh.
        auto c = attempt > 0 ? Connect(Wait::kNone) : Borrow();
        try {
            auto result = read(*c);
            Return(std::move(c));
            return result;
        } catch (const StorageUnavailable& e) {
            // A pooled connection may have died while it waited (a database restart).
            if (attempt > 0) throw;
            // The others went the same way, and on a silent link each would cost a request
            // the whole wait for an answer.
            {
                std::lock_guard lock(poolMutex_);
                pool_.clear();
            }
            // A link that stopped answering would keep a fresh connection waiting too: the
            // outage starts here, and later requests wait for the back-off instead.
            if (c->SilentLink()) {
                backoff_.Failed(e.what());
                throw;
            }
        }
    }
}

std::optional<protocol::DocumentEntry> PgStore::Get(const protocol::Path& path) {
    return WithReader([&](PgConnection& c) {
        auto r = c.Run("SELECT body, version FROM quartet_docs WHERE parent = $1 AND id = $2",
                       {path.Parent().String(), path.Id()});
        std::optional<protocol::DocumentEntry> entry;
        if (PQntuples(r.get()) == 1)
            entry = protocol::DocumentEntry{path.Id(),
                                            protocol::Value::parse(PQgetvalue(r.get(), 0, 0)),
                                            std::stoll(PQgetvalue(r.get(), 0, 1))};
        return entry;
    });
}

std::vector<protocol::DocumentEntry> PgStore::List(const protocol::Path& collection) {
    return WithReader([&](PgConnection& c) {
        auto r = c.Run(
            "SELECT id, body, version FROM quartet_docs WHERE parent = $1 ORDER BY id COLLATE "
            "\"C\"",
            {collection.String()});
        std::vector<protocol::DocumentEntry> docs;
        for (int i = 0; i < PQntuples(r.get()); ++i)
            docs.push_back({PQgetvalue(r.get(), i, 0),
                            protocol::Value::parse(PQgetvalue(r.get(), i, 1)),
                            std::stoll(PQgetvalue(r.get(), i, 2))});
        return docs;
    });
}

void PgStore::Commit(std::vector<protocol::Mutation> batch, CommitGuard guard,
                     std::function<void(CommitResult)> done) {
    {
        std::lock_guard lock(queueMutex_);
        if (!closing_) {
            queue_.push_back({std::move(batch), std::move(guard), std::move(done)});
            queueReady_.notify_one();
            return;
        }
    }
    done(protocol::Error{protocol::codes::kUnavailable, "server is stopping"});
}

void PgStore::CommitLoop() {
    for (;;) {
        std::deque<Pending> group;
        {
            std::unique_lock lock(queueMutex_);
            queueReady_.wait(lock, [&] { return closing_ || !queue_.empty(); });
            if (queue_.empty()) return;
            while (!queue_.empty() && group.size() < kMaxGroup) {
                group.push_back(std::move(queue_.front()));
                queue_.pop_front();
            }
        }
        auto results = CommitGroup(group);
        for (std::size_t i = 0; i < group.size(); ++i) group[i].done(std::move(results[i]));
    }
}

std::map<std::string, protocol::DocumentEntry> PgStore::ParseRows(const PgResult& result) {
    std::map<std::string, protocol::DocumentEntry> rows;
    for (const auto& row : Rows(result)) {
        rows[row[0] + "/" + row[1]] =
            protocol::DocumentEntry{row[1], protocol::Value::parse(row[2]), std::stoll(row[3])};
    }
    return rows;
}

std::map<std::string, protocol::DocumentEntry> PgStore::ReadRows(
    PgConnection& c, const std::vector<std::string>& paths) {
    std::vector<std::string> parents, ids;
    for (const auto& p : paths) {
        auto path = *protocol::Path::Parse(p);
        parents.push_back(path.Parent().String());
        ids.push_back(path.Id());
    }
    return ParseRows(
        c.Run("SELECT d.parent, d.id, d.body, d.version FROM quartet_docs d"
              " JOIN unnest($1::text[], $2::text[]) AS k(parent, id)"
              " ON d.parent = k.parent AND d.id = k.id",
              {PgArray(parents), PgArray(ids)}));
}

std::vector<CommitResult> PgStore::CommitGroup(std::deque<Pending>& group) {
    auto unavailable = [&](const std::exception& e) {
        base::LogError(std::string("commit failed: ") + e.what());
        return std::vector<CommitResult>(
            group.size(), protocol::Error{protocol::codes::kUnavailable, "storage failure"});
    };
    for (int attempt = 0;; ++attempt) {
        try {
            if (!writer_->Ok()) writer_ = Connect(attempt > 0 ? Wait::kNone : Wait::kBackoff);
            return CommitOnWriter(group);
        } catch (const StaleWriter&) {
            // Lost before the transaction began, so nothing of it can have been applied.
            if (attempt > 0) return unavailable(std::runtime_error("PostgreSQL connection lost"));
        } catch (const StorageUnavailable& e) {
            return unavailable(e);
        }
    }
}

std::vector<std::string> PgStore::PathsOf(const std::deque<Pending>& group) {
    std::vector<std::string> paths;
    for (const auto& pending : group) {
        for (const auto& m : pending.batch) paths.push_back(m.path.String());
        // What the access rules read is locked too, so no other instance changes it meanwhile.
        for (const auto& p : pending.guard.reads) paths.push_back(p.String());
    }
    std::sort(paths.begin(), paths.end());
    paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
    return paths;
}

PgStore::KnownRows PgStore::Assumed(PgConnection& c, const std::vector<std::string>& paths) {
    KnownRows state;
    std::vector<std::string> unknown;
    for (const auto& p : paths) {
        if (auto known = rows_.Find(p)) {
            state[p] = std::move(known->entry);
        } else {
            unknown.push_back(p);
        }
    }
    if (unknown.empty()) return state;
    auto read = ReadRows(c, unknown);
    for (const auto& p : unknown) {
        std::optional<protocol::DocumentEntry> row;
        if (auto it = read.find(p); it != read.end()) row = std::move(it->second);
        rows_.Offer(p, AsKnown(row, row ? row->version : 0), Bytes(row));
        state[p] = std::move(row);
    }
    return state;
}

PgStore::Plan PgStore::Planned(std::deque<Pending>& group, KnownRows state) {
    Plan plan{PgCommitCall(group.size(), kChannel), {}, {}};
    for (const auto& [key, row] : state)
        plan.call.Expect(*protocol::Path::Parse(key), row ? row->version : 0);
    TransactionView txn{
        [&](const protocol::Path& p) -> std::optional<protocol::DocumentEntry> {
            auto it = state.find(p.String());
            return it == state.end() ? std::nullopt : it->second;
        },
        [&](const protocol::Path& p, const std::optional<protocol::Value>& fields, std::int64_t v) {
            plan.written[p.String()] = {p, fields, v};
            if (fields) {
                state[p.String()] = protocol::DocumentEntry{p.Id(), *fields, v};
            } else {
                state[p.String()] = std::nullopt;
            }
        }};
    std::int64_t now = protocol::NowMicros();
    for (std::size_t i = 0; i < group.size(); ++i) {
        auto result =
            ApplyBatch(txn, group[i].batch, group[i].guard, PgCommitCall::Provisional(i), now);
        if (auto* changes = std::get_if<std::vector<Change>>(&result))
            AnnounceEndStates(plan.call, *changes);
        plan.results.push_back(std::move(result));
    }
    // Only each row's last write of the group reaches the database.
    for (auto& [key, w] : plan.written)
        w.bytes = plan.call.Write(w.path, w.fields, PgCommitCall::BatchOf(w.version));
    return plan;
}

std::vector<CommitResult> PgStore::CommitOnWriter(std::deque<Pending>& group) {
    auto& c = *writer_;
    auto paths = PathsOf(group);
    KnownRows state;
    try {
        state = Assumed(c, paths);
    } catch (const StorageUnavailable&) {
        throw StaleWriter();
    }
    auto failed = [&](const std::string& why) {
        base::LogError("commit failed: " + why);
        return std::vector<CommitResult>(
            group.size(), protocol::Error{protocol::codes::kUnavailable, "storage failure"});
    };
    // Once a row has changed under the group, the calls run in one transaction: its locks
    // keep the rows as the last call answered them, so the next call goes through.
    HeldLocks held(c);
    for (int attempt = 1;; ++attempt) {
        auto plan = Planned(group, state);
        // One found lost before the call is sent has applied nothing of it.
        if (!c.Alive()) throw StaleWriter();
        writerPid_ = PQbackendPID(c.Handle());
        PgCommitCall::Answer answer;
        try {
            answer = PgCommitCall::Read(c.RunPrepared(plan.call.Statement()));
            // The notifications go out with the commit.
            if (std::holds_alternative<std::vector<std::int64_t>>(answer)) held.Commit();
        } catch (const StorageUnavailable&) {
            throw;
        } catch (const std::exception& e) {
            // A deadlock or a failed commit has ended the transaction.
            held.Rollback();
            if (c.Retryable() && attempt < kAttempts) continue;
            return failed(e.what());
        }
        if (auto* stale = std::get_if<PgCommitCall::Stale>(&answer)) {
            // Another instance changed a row since this one last knew it: nothing was written.
            for (auto& [key, row] : stale->rows) {
                rows_.Replace(key, AsKnown(row, row ? row->version : 0), Bytes(row));
                state[key] = std::move(row);
            }
            if (attempt >= kAttempts) return failed("the rows kept changing");
            held.Begin();
            continue;
        }
        const auto& versions = std::get<std::vector<std::int64_t>>(answer);
        for (auto& result : plan.results) {
            if (auto* changes = std::get_if<std::vector<Change>>(&result)) {
                for (auto& ch : *changes)
                    ch.version = versions.at(PgCommitCall::BatchOf(ch.version));
            }
        }
        for (auto& [key, w] : plan.written) {
            auto v = versions.at(PgCommitCall::BatchOf(w.version));
            std::optional<protocol::DocumentEntry> row;
            if (w.fields) row = protocol::DocumentEntry{w.path.Id(), std::move(*w.fields), v};
            rows_.Offer(key, AsKnown(std::move(row), v), w.bytes);
        }
        return std::move(plan.results);
    }
}

void PgStore::SetRemoteChangeHandler(std::function<void(std::vector<Change>)> handler) {
    std::lock_guard lock(handlerMutex_);
    handler_ = std::move(handler);
}

void PgStore::SetResyncHandler(std::function<void()> handler) {
    std::lock_guard lock(handlerMutex_);
    resync_ = std::move(handler);
}

std::vector<Change> PgStore::Received(const std::vector<protocol::Value>& notes) {
    std::vector<Change> changes;
    std::vector<std::size_t> uncarried;
    for (const auto& note : notes) {
        if (!note.is_object()) continue;
        auto path = protocol::Path::Parse(note.value("p", std::string()));
        if (!path || !path->IsDocument()) continue;
        changes.push_back(
            Change{*path, std::nullopt, note.value("v", std::int64_t(0)), note.value("c", false)});
        auto carried = note.find("f");
        if (carried == note.end()) {
            uncarried.push_back(changes.size() - 1);
        } else {
            if (!carried->is_null()) changes.back().fields = *carried;
            Learn(changes.back());
        }
    }
    if (uncarried.empty()) return changes;
    // Small documents come in the notes; the rest exactly as committed, fetched together.
    std::vector<std::string> versions;
    for (auto i : uncarried) versions.push_back(std::to_string(changes[i].version));
    auto kept = WithReader([&](PgConnection& c) {
        return Rows(c.Run(
            "SELECT path, version, body FROM quartet_bodies WHERE version = ANY($1::bigint[])",
            {PgArray(versions)}));
    });
    std::map<std::pair<std::string, std::int64_t>, std::string> bodies;
    for (auto& row : kept) bodies[{row[0], std::stoll(row[1])}] = std::move(row[2]);
    for (auto i : uncarried) {
        auto& change = changes[i];
        auto body = bodies.find({change.path.String(), change.version});
        // Thrown, the listener starts again and reads every listened document afresh.
        if (body == bodies.end())
            throw std::runtime_error("the body of " + change.path.String() + " at version " +
                                     std::to_string(change.version) + " is no longer kept");
        change.fields = protocol::Value::parse(body->second);
        Learn(change);
    }
    return changes;
}

void PgStore::Learn(const Change& change) {
    auto key = change.path.String();
    // Only rows this instance's own commits use are kept.
    if (!rows_.Find(key)) return;
    std::optional<protocol::DocumentEntry> row;
    if (change.fields)
        row = protocol::DocumentEntry{change.path.Id(), *change.fields, change.version};
    rows_.Offer(key, AsKnown(row, change.version), Bytes(row));
}

void PgStore::ListenLoop(std::unique_ptr<PgConnection> c) {
    while (!stopListening_) {
        try {
            if (!c) {
                if (auto wait = backoff_.Wait()) {
                    std::this_thread::sleep_for(std::min(*wait, std::chrono::milliseconds(100)));
                    continue;
                }
                c = Connect();
                c->Run((std::string("LISTEN ") + kChannel).c_str());
                // Notifications sent while no connection listened are gone; listening
                // again first, then re-reading, leaves no gap. A failed re-read drops the
                // connection, so it is tried again.
                rows_.Clear();
                std::lock_guard lock(handlerMutex_);
                if (resync_) resync_();
            }
            pollfd fd{PQsocket(c->Handle()), POLLIN, 0};
            if (poll(&fd, 1, 100) <= 0) continue;
            PQconsumeInput(c->Handle());
            if (!c->Ok()) {
                c.reset();
                continue;
            }
            // Everything heard so far is served together, with one fetch of kept bodies.
            std::vector<protocol::Value> notes;
            while (PGnotify* n = PQnotifies(c->Handle())) {
                // This instance's own commits are known already: not worth parsing.
                if (n->be_pid == writerPid_) {
                    PQfreemem(n);
                    continue;
                }
                auto parsed = protocol::Value::parse(n->extra, nullptr, false);
                PQfreemem(n);
                if (!parsed.is_array()) continue;
                for (auto& note : parsed) notes.push_back(std::move(note));
            }
            auto changes = Received(notes);
            if (changes.empty()) continue;
            std::lock_guard lock(handlerMutex_);
            if (handler_) handler_(std::move(changes));
        } catch (const StorageUnavailable&) {
            // The back-off logs the outage once.
            c.reset();
        } catch (const std::exception& e) {
            base::LogError(std::string("change listener: ") + e.what());
            c.reset();
        }
    }
}

void PgStore::PruneLoop() {
    std::unique_lock lock(queueMutex_);
    do {
        lock.unlock();
        try {
            WithReader([](PgConnection& c) { return c.Run(kPrune); });
        } catch (const StorageUnavailable&) {
            // The back-off logs the outage once.
        } catch (const std::exception& e) {
            base::LogError(std::string("pruning kept bodies: ") + e.what());
        }
        lock.lock();
    } while (!pruneDue_.wait_for(lock, kPruneEvery, [&] { return closing_; }));
}

void PgStore::Close() {
    {
        std::lock_guard lock(queueMutex_);
        closing_ = true;
        queueReady_.notify_all();
        pruneDue_.notify_all();
    }
    if (pruner_.joinable()) pruner_.join();
    if (committer_.joinable()) committer_.join();
    stopListening_ = true;
    if (listener_.joinable()) listener_.join();
}

}  // namespace server
