#include "server/PgStore.hpp"

#include <libpq-fe.h>
#include <poll.h>

#include <algorithm>
#include <stdexcept>

#include "engine/Log.hpp"
#include "server/BatchApplier.hpp"

namespace server {
namespace {

constexpr const char* kChannel = "quartet_changes";
constexpr std::size_t kMaxGroup = 512;
constexpr std::size_t kMaxPayload = 7000;

struct ResultDeleter {
    void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

// Failures that a retry of the same transaction can get past.
bool Retryable(const PGresult* r) {
    const char* state = PQresultErrorField(r, PG_DIAG_SQLSTATE);
    return state && (std::string(state) == "40P01" || std::string(state) == "40001" ||
                     std::string(state) == "23505");
}

}  // namespace

struct PgStore::Connection {
    explicit Connection(const std::string& url) : conn(PQconnectdb(url.c_str())) {
        if (PQstatus(conn) != CONNECTION_OK) {
            std::string message = PQerrorMessage(conn);
            PQfinish(conn);
            throw std::runtime_error("cannot connect to PostgreSQL: " + message);
        }
        // "already exists, skipping" and the like are not worth a log line.
        PQsetNoticeProcessor(
            conn, [](void*, const char*) {}, nullptr);
    }
    ~Connection() { PQfinish(conn); }
    Result Run(const char* sql, std::initializer_list<std::string> params = {}) {
        std::vector<const char*> values;
        for (const auto& p : params) values.push_back(p.c_str());
        Result r(PQexecParams(conn, sql, int(values.size()), nullptr, values.data(), nullptr,
                              nullptr, 0));
        auto status = PQresultStatus(r.get());
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
            if (PQstatus(conn) == CONNECTION_BAD) PQreset(conn);
            lastRetryable = Retryable(r.get());
            throw std::runtime_error(std::string("PostgreSQL: ") + PQresultErrorMessage(r.get()));
        }
        return r;
    }
    pg_conn* conn;
    bool lastRetryable = false;
};

PgStore::PgStore(std::string url) : url_(std::move(url)) {
    writer_ = std::make_unique<Connection>(url_);
    // Instances starting together must not race on the schema.
    writer_->Run("SELECT pg_advisory_lock(7101)");
    writer_->Run(
        "CREATE TABLE IF NOT EXISTS quartet_docs(parent TEXT NOT NULL, id TEXT NOT NULL,"
        " body TEXT NOT NULL, version BIGINT NOT NULL, PRIMARY KEY(parent, id))");
    writer_->Run("CREATE SEQUENCE IF NOT EXISTS quartet_seq");
    writer_->Run("SELECT pg_advisory_unlock(7101)");
    writerPid_ = PQbackendPID(writer_->conn);
    committer_ = std::thread([this] { CommitLoop(); });
    listener_ = std::thread([this] { ListenLoop(); });
}

PgStore::~PgStore() {
    Close();
}

std::unique_ptr<PgStore::Connection> PgStore::Borrow() {
    {
        std::lock_guard lock(poolMutex_);
        if (!pool_.empty()) {
            auto c = std::move(pool_.back());
            pool_.pop_back();
            return c;
        }
    }
    return std::make_unique<Connection>(url_);
}

void PgStore::Return(std::unique_ptr<Connection> c) {
    std::lock_guard lock(poolMutex_);
    if (pool_.size() < 8 && PQstatus(c->conn) == CONNECTION_OK) pool_.push_back(std::move(c));
}

std::optional<protocol::DocumentEntry> PgStore::Get(const protocol::Path& path) {
    auto c = Borrow();
    auto r = c->Run("SELECT body, version FROM quartet_docs WHERE parent = $1 AND id = $2",
                    {path.Parent().String(), path.Id()});
    std::optional<protocol::DocumentEntry> entry;
    if (PQntuples(r.get()) == 1)
        entry =
            protocol::DocumentEntry{path.Id(), protocol::Value::parse(PQgetvalue(r.get(), 0, 0)),
                                    std::stoll(PQgetvalue(r.get(), 0, 1))};
    Return(std::move(c));
    return entry;
}

std::vector<protocol::DocumentEntry> PgStore::List(const protocol::Path& collection) {
    auto c = Borrow();
    auto r = c->Run(
        "SELECT id, body, version FROM quartet_docs WHERE parent = $1 ORDER BY id COLLATE \"C\"",
        {collection.String()});
    std::vector<protocol::DocumentEntry> docs;
    for (int i = 0; i < PQntuples(r.get()); ++i)
        docs.push_back({PQgetvalue(r.get(), i, 0),
                        protocol::Value::parse(PQgetvalue(r.get(), i, 1)),
                        std::stoll(PQgetvalue(r.get(), i, 2))});
    Return(std::move(c));
    return docs;
}

void PgStore::Commit(std::vector<protocol::Mutation> batch,
                     std::function<void(CommitResult)> done) {
    {
        std::lock_guard lock(queueMutex_);
        if (!closing_) {
            queue_.push_back({std::move(batch), std::move(done)});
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

std::vector<CommitResult> PgStore::CommitGroup(std::deque<Pending>& group) {
    auto& c = *writer_;
    TransactionView txn{
        [&](const protocol::Path& p) -> std::optional<protocol::DocumentEntry> {
            auto r = c.Run("SELECT body, version FROM quartet_docs WHERE parent = $1 AND id = $2",
                           {p.Parent().String(), p.Id()});
            if (PQntuples(r.get()) != 1) return std::nullopt;
            return protocol::DocumentEntry{p.Id(),
                                           protocol::Value::parse(PQgetvalue(r.get(), 0, 0)),
                                           std::stoll(PQgetvalue(r.get(), 0, 1))};
        },
        [&](const protocol::Path& p, const std::optional<protocol::Value>& fields, std::int64_t v) {
            if (fields) {
                c.Run(
                    "INSERT INTO quartet_docs(parent, id, body, version) VALUES($1, $2, $3, $4)"
                    " ON CONFLICT(parent, id) DO UPDATE SET body = excluded.body, version = "
                    "excluded.version",
                    {p.Parent().String(), p.Id(), fields->dump(), std::to_string(v)});
            } else {
                c.Run("DELETE FROM quartet_docs WHERE parent = $1 AND id = $2",
                      {p.Parent().String(), p.Id()});
            }
        }};
    for (int attempt = 0;; ++attempt) {
        std::vector<CommitResult> results;
        try {
            c.Run("BEGIN");
            std::int64_t now = protocol::NowMicros();
            protocol::Value notes = protocol::Value::array();
            auto flush = [&] {
                if (!notes.empty()) c.Run("SELECT pg_notify($1, $2)", {kChannel, notes.dump()});
                notes = protocol::Value::array();
            };
            for (auto& pending : group) {
                // Rows (present or not) are locked by path, in order, so instances never interleave
                // a read-modify-write of the same document.
                std::vector<std::string> paths;
                for (const auto& m : pending.batch) paths.push_back(m.path.String());
                std::sort(paths.begin(), paths.end());
                paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
                for (const auto& p : paths)
                    c.Run("SELECT pg_advisory_xact_lock(hashtextextended($1, 0))", {p});
                auto seq = c.Run("SELECT nextval('quartet_seq')");
                auto result =
                    ApplyBatch(txn, pending.batch, std::stoll(PQgetvalue(seq.get(), 0, 0)), now);
                if (auto* changes = std::get_if<std::vector<Change>>(&result)) {
                    for (const auto& ch : *changes) {
                        notes.push_back(
                            {{"p", ch.path.String()}, {"v", ch.version}, {"c", ch.challenge}});
                        if (notes.dump().size() > kMaxPayload) flush();
                    }
                }
                results.push_back(std::move(result));
            }
            flush();
            c.Run("COMMIT");
            return results;
        } catch (const std::exception& e) {
            bool retry = c.lastRetryable && attempt < 8;
            try {
                c.Run("ROLLBACK");
            } catch (const std::exception&) {
            }
            if (retry) continue;
            engine::LogError(std::string("commit failed: ") + e.what());
            return std::vector<CommitResult>(
                group.size(), protocol::Error{protocol::codes::kUnavailable, "storage failure"});
        }
    }
}

void PgStore::SetRemoteChangeHandler(std::function<void(std::vector<Change>)> handler) {
    std::lock_guard lock(handlerMutex_);
    handler_ = std::move(handler);
}

void PgStore::ListenLoop() {
    std::unique_ptr<Connection> c;
    while (!stopListening_) {
        try {
            if (!c) {
                c = std::make_unique<Connection>(url_);
                c->Run((std::string("LISTEN ") + kChannel).c_str());
            }
            pollfd fd{PQsocket(c->conn), POLLIN, 0};
            if (poll(&fd, 1, 100) <= 0) continue;
            PQconsumeInput(c->conn);
            if (PQstatus(c->conn) == CONNECTION_BAD) {
                c.reset();
                continue;
            }
            while (PGnotify* n = PQnotifies(c->conn)) {
                bool own = n->be_pid == writerPid_;
                auto notes = protocol::Value::parse(n->extra, nullptr, false);
                PQfreemem(n);
                if (own || !notes.is_array()) continue;
                std::vector<Change> changes;
                for (const auto& note : notes) {
                    auto path = protocol::Path::Parse(note.value("p", std::string()));
                    if (!path) continue;
                    // The payload names the change; the row gives its current content.
                    auto doc = Get(*path);
                    Change change{*path, std::nullopt, note.value("v", std::int64_t(0)),
                                  note.value("c", false)};
                    if (doc) {
                        change.fields = doc->fields;
                        change.version = std::max(change.version, doc->version);
                    }
                    changes.push_back(std::move(change));
                }
                std::lock_guard lock(handlerMutex_);
                if (handler_ && !changes.empty()) handler_(std::move(changes));
            }
        } catch (const std::exception& e) {
            engine::LogError(std::string("change listener: ") + e.what());
            c.reset();
        }
    }
}

void PgStore::Close() {
    {
        std::lock_guard lock(queueMutex_);
        closing_ = true;
        queueReady_.notify_all();
    }
    if (committer_.joinable()) committer_.join();
    stopListening_ = true;
    if (listener_.joinable()) listener_.join();
}

}  // namespace server
