#include "server/PgStore.hpp"

#include <libpq-fe.h>
#include <poll.h>

#include <algorithm>
#include <map>
#include <stdexcept>

#include "base/Log.hpp"
#include "server/BatchApplier.hpp"
#include "server/PgConnection.hpp"

namespace server {
namespace {

constexpr const char* kChannel = "quartet_changes";
constexpr std::size_t kMaxGroup = 512;
constexpr std::size_t kMaxPayload = 7000;
// A document up to this size travels in its notification, so other instances need not read it.
constexpr std::size_t kMaxCarried = 2000;

protocol::Value Note(const Change& change) {
    protocol::Value note{
        {"p", change.path.String()}, {"v", change.version}, {"c", change.challenge}};
    if (!change.fields) {
        note["f"] = nullptr;
    } else if (auto body = change.fields->dump(); body.size() <= kMaxCarried) {
        note["f"] = *change.fields;
    }
    return note;
}

}  // namespace

PgStore::PgStore(std::string url) : url_(std::move(url)) {
    writer_ = std::make_unique<PgConnection>(url_);
    // Instances starting together must not race on the schema.
    writer_->Run("SELECT pg_advisory_lock(7101)");
    writer_->Run(
        "CREATE TABLE IF NOT EXISTS quartet_docs(parent TEXT NOT NULL, id TEXT NOT NULL,"
        " body TEXT NOT NULL, version BIGINT NOT NULL, PRIMARY KEY(parent, id))");
    writer_->Run("CREATE SEQUENCE IF NOT EXISTS quartet_seq");
    writer_->Run("SELECT pg_advisory_unlock(7101)");
    writerPid_ = PQbackendPID(writer_->Handle());
    // Listening before the constructor returns: a change committed right after would
    // otherwise go unheard.
    auto listening = std::make_unique<PgConnection>(url_);
    listening->Run((std::string("LISTEN ") + kChannel).c_str());
    committer_ = std::thread([this] { CommitLoop(); });
    listener_ =
        std::thread([this, c = std::move(listening)]() mutable { ListenLoop(std::move(c)); });
}

PgStore::~PgStore() {
    Close();
}

std::unique_ptr<PgConnection> PgStore::Connect() {
    if (auto wait = backoff_.Wait())
        throw StorageUnavailable("PostgreSQL unreachable; next attempt in " +
                                 std::to_string(wait->count()) + " ms");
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
        auto c = Borrow();
        try {
            auto result = read(*c);
            Return(std::move(c));
            return result;
        } catch (const StorageUnavailable&) {
            // A pooled connection may have died while it waited (a database restart).
            if (attempt > 0) throw;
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

PgConnection::Statement PgStore::ReadRowsStatement(const std::vector<std::string>& paths) {
    std::vector<std::string> parents, ids;
    for (const auto& p : paths) {
        auto path = *protocol::Path::Parse(p);
        parents.push_back(path.Parent().String());
        ids.push_back(path.Id());
    }
    return {"SELECT d.parent, d.id, d.body, d.version FROM quartet_docs d"
            " JOIN unnest($1::text[], $2::text[]) AS k(parent, id)"
            " ON d.parent = k.parent AND d.id = k.id",
            {PgArray(parents), PgArray(ids)}};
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
    auto statement = ReadRowsStatement(paths);
    return ParseRows(c.Run(statement.sql, {statement.params[0], statement.params[1]}));
}

std::vector<CommitResult> PgStore::CommitGroup(std::deque<Pending>& group) {
    auto unavailable = [&](const std::exception& e) {
        base::LogError(std::string("commit failed: ") + e.what());
        return std::vector<CommitResult>(
            group.size(), protocol::Error{protocol::codes::kUnavailable, "storage failure"});
    };
    for (int attempt = 0;; ++attempt) {
        try {
            if (!writer_->Ok()) writer_ = Connect();
            return CommitOnWriter(group);
        } catch (const StaleWriter&) {
            // Lost before the transaction began, so nothing of it can have been applied.
            if (attempt > 0) return unavailable(std::runtime_error("PostgreSQL connection lost"));
        } catch (const StorageUnavailable& e) {
            return unavailable(e);
        }
    }
}

std::vector<CommitResult> PgStore::CommitOnWriter(std::deque<Pending>& group) {
    auto& c = *writer_;
    // Every path the group touches, sorted: locked in this order by every instance.
    std::vector<std::string> paths;
    for (const auto& pending : group) {
        for (const auto& m : pending.batch) paths.push_back(m.path.String());
        // What the access rules read is locked too, so no other instance changes it meanwhile.
        for (const auto& p : pending.guard.reads) paths.push_back(p.String());
    }
    std::sort(paths.begin(), paths.end());
    paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
    for (int attempt = 0;; ++attempt) {
        std::vector<CommitResult> results;
        try {
            // Two round trips per group, however many writes it holds: the locks, versions
            // and rows the checks need, then the writes and the commit.
            std::vector<PgResult> first;
            try {
                first = c.RunPipelined(
                    {{"BEGIN", {}},
                     {"SELECT count(pg_advisory_xact_lock(hashtextextended(p, 0))) FROM "
                      "unnest($1::text[]) AS p",
                      {PgArray(paths)}},
                     {"SELECT nextval('quartet_seq') FROM generate_series(1, $1::int)",
                      {std::to_string(group.size())}},
                     ReadRowsStatement(paths)});
            } catch (const StorageUnavailable&) {
                // Nothing is committed before the second round trip.
                throw StaleWriter();
            }
            writerPid_ = PQbackendPID(c.Handle());
            std::vector<std::int64_t> versions;
            for (const auto& row : Rows(first[2])) versions.push_back(std::stoll(row[0]));
            std::sort(versions.begin(), versions.end());
            std::map<std::string, std::optional<protocol::DocumentEntry>> state;
            for (auto& [key, entry] : ParseRows(first[3])) state[key] = std::move(entry);
            std::map<std::string, std::pair<std::optional<protocol::Value>, std::int64_t>> finals;
            TransactionView txn{
                [&](const protocol::Path& p) -> std::optional<protocol::DocumentEntry> {
                    auto it = state.find(p.String());
                    return it == state.end() ? std::nullopt : it->second;
                },
                [&](const protocol::Path& p, const std::optional<protocol::Value>& fields,
                    std::int64_t v) {
                    finals[p.String()] = {fields, v};
                    if (fields) {
                        state[p.String()] = protocol::DocumentEntry{p.Id(), *fields, v};
                    } else {
                        state[p.String()] = std::nullopt;
                    }
                }};
            std::int64_t now = protocol::NowMicros();
            std::vector<protocol::Value> notes{protocol::Value::array()};
            std::size_t noteBytes = 2;  // the serialised size of notes.back(), "[]" when empty
            for (std::size_t i = 0; i < group.size(); ++i) {
                auto result = ApplyBatch(txn, group[i].batch, group[i].guard, versions.at(i), now);
                if (auto* changes = std::get_if<std::vector<Change>>(&result)) {
                    for (const auto& ch : *changes) {
                        auto note = Note(ch);
                        std::size_t bytes = note.dump().size();
                        // Checked before appending, so a payload stays under the limit.
                        if (!notes.back().empty() && noteBytes + 1 + bytes > kMaxPayload) {
                            notes.push_back(protocol::Value::array());
                            noteBytes = 2;
                        }
                        noteBytes += bytes + (notes.back().empty() ? 0 : 1);
                        notes.back().push_back(std::move(note));
                    }
                }
                results.push_back(std::move(result));
            }
            std::vector<std::string> upParents, upIds, upBodies, upVersions, delParents, delIds;
            for (const auto& [key, final] : finals) {
                auto path = *protocol::Path::Parse(key);
                if (final.first) {
                    upParents.push_back(path.Parent().String());
                    upIds.push_back(path.Id());
                    upBodies.push_back(final.first->dump());
                    upVersions.push_back(std::to_string(final.second));
                } else {
                    delParents.push_back(path.Parent().String());
                    delIds.push_back(path.Id());
                }
            }
            std::vector<PgConnection::Statement> second;
            if (!upIds.empty())
                second.push_back(
                    {"INSERT INTO quartet_docs(parent, id, body, version)"
                     " SELECT * FROM unnest($1::text[], $2::text[], $3::text[], $4::bigint[])"
                     " ON CONFLICT(parent, id) DO UPDATE SET body = excluded.body, version = "
                     "excluded.version",
                     {PgArray(upParents), PgArray(upIds), PgArray(upBodies), PgArray(upVersions)}});
            if (!delIds.empty())
                second.push_back(
                    {"DELETE FROM quartet_docs d USING unnest($1::text[], $2::text[]) AS "
                     "k(parent, id) WHERE d.parent = k.parent AND d.id = k.id",
                     {PgArray(delParents), PgArray(delIds)}});
            for (const auto& note : notes) {
                if (!note.empty()) second.push_back({"SELECT pg_notify($1, $2)", {kChannel, note.dump()}});
            }
            // Behind a failed statement the COMMIT is skipped, and the ROLLBACK below ends it.
            second.push_back({"COMMIT", {}});
            c.RunPipelined(second);
            return results;
        } catch (const StaleWriter&) {
            throw;
        } catch (const StorageUnavailable&) {
            throw;
        } catch (const std::exception& e) {
            bool retry = c.Retryable() && attempt < 8;
            try {
                c.Run("ROLLBACK");
            } catch (const std::exception&) {
            }
            if (retry) continue;
            base::LogError(std::string("commit failed: ") + e.what());
            return std::vector<CommitResult>(
                group.size(), protocol::Error{protocol::codes::kUnavailable, "storage failure"});
        }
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
            while (PGnotify* n = PQnotifies(c->Handle())) {
                bool own = n->be_pid == writerPid_;
                auto notes = protocol::Value::parse(n->extra, nullptr, false);
                PQfreemem(n);
                if (own || !notes.is_array()) continue;
                std::vector<Change> changes;
                std::vector<std::string> paths;
                for (const auto& note : notes) {
                    if (!note.is_object()) continue;
                    auto path = protocol::Path::Parse(note.value("p", std::string()));
                    if (!path || !path->IsDocument()) continue;
                    changes.push_back(Change{*path, std::nullopt, note.value("v", std::int64_t(0)),
                                             note.value("c", false)});
                    auto carried = note.find("f");
                    if (carried == note.end()) {
                        paths.push_back(path->String());
                    } else if (!carried->is_null()) {
                        changes.back().fields = *carried;
                    }
                }
                if (changes.empty()) continue;
                // Small documents come in the payload; the rest, read together, from their rows.
                std::map<std::string, protocol::DocumentEntry> rows;
                if (!paths.empty()) {
                    auto reader = Borrow();
                    rows = ReadRows(*reader, paths);
                    Return(std::move(reader));
                }
                for (auto& change : changes) {
                    auto row = rows.find(change.path.String());
                    if (row == rows.end()) continue;
                    change.fields = row->second.fields;
                    change.version = std::max(change.version, row->second.version);
                }
                std::lock_guard lock(handlerMutex_);
                if (handler_) handler_(std::move(changes));
            }
        } catch (const StorageUnavailable&) {
            // The back-off logs the outage once.
            c.reset();
        } catch (const std::exception& e) {
            base::LogError(std::string("change listener: ") + e.what());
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
