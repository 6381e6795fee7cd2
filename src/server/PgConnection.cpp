/*
 * Wraps one libpq connection so that failures surface as exceptions. Each statement's result
 * passes through Check, which separates a lost connection, after which the object stays broken,
 * from an SQL error, whose code decides whether a retry makes sense. Nothing here locks, so
 * threads must not use one connection at the same time.
 */
#include "server/PgConnection.hpp"

#include <libpq-fe.h>
#include <poll.h>

#include <stdexcept>

#include "server/Store.hpp"

namespace server {

PgConnection::PgConnection(const std::string& url) : conn_(PQconnectdb(url.c_str())) {
    if (PQstatus(conn_) != CONNECTION_OK) {
        // Copied before PQfinish frees it. The destructor does not run when a constructor throws,
        // so the handle is released here.
        std::string message = PQerrorMessage(conn_);
        PQfinish(conn_);
        throw StorageUnavailable("cannot connect to PostgreSQL: " + message);
    }
    // "already exists, skipping" and the like are not worth a log line.
    PQsetNoticeProcessor(
        conn_, [](void*, const char*) {}, nullptr);
}

PgConnection::~PgConnection() {
    PQfinish(conn_);
}

bool PgConnection::Ok() const {
    return !broken_ && PQstatus(conn_) == CONNECTION_OK;
}

bool PgConnection::Alive() {
    if (!Ok()) return false;
    pollfd fd{PQsocket(conn_), POLLIN, 0};
    // The zero timeout makes this a look, not a wait. A socket closed by the server polls as
    // readable, and reading from it reveals the loss.
    if (poll(&fd, 1, 0) > 0 && (!PQconsumeInput(conn_) || PQstatus(conn_) == CONNECTION_BAD))
        broken_ = true;
    return !broken_;
}

PgResult PgConnection::Run(const char* sql, std::initializer_list<std::string> params) {
    std::vector<const char*> values;
    // These pointers borrow from the parameters, which must outlive the call.
    for (const auto& p : params) values.push_back(p.c_str());
    return Exec(sql, values);
}

PgResult PgConnection::Run(const Statement& statement) {
    std::vector<const char*> values;
    for (const auto& p : statement.params) values.push_back(p.c_str());
    return Exec(statement.sql, values);
}

PgResult PgConnection::RunPrepared(const Statement& statement) {
    auto [it, added] = prepared_.try_emplace(statement.sql);
    if (added) {
        // The new entry is already counted, so the first name is "q1".
        it->second = "q" + std::to_string(prepared_.size());
        PgResult r(PQprepare(conn_, it->second.c_str(), statement.sql, 0, nullptr), PQclear);
        try {
            Check(r);
        } catch (...) {
            // If the entry stayed, the next call would skip preparing and execute a name the
            // server does not know.
            prepared_.erase(it);
            throw;
        }
    }
    std::vector<const char*> values;
    for (const auto& p : statement.params) values.push_back(p.c_str());
    PgResult r(PQexecPrepared(conn_, it->second.c_str(), int(values.size()), values.data(), nullptr,
                              nullptr, 0),
               PQclear);
    Check(r);
    return r;
}

PgResult PgConnection::Exec(const char* sql, const std::vector<const char*>& values) {
    PgResult r(
        PQexecParams(conn_, sql, int(values.size()), nullptr, values.data(), nullptr, nullptr, 0),
        PQclear);
    Check(r);
    return r;
}

void PgConnection::Lost() {
    // The owner reconnects on its own schedule; resetting here would retry at once.
    broken_ = true;
    lastRetryable_ = false;
    throw StorageUnavailable(std::string("PostgreSQL connection lost: ") + PQerrorMessage(conn_));
}

void PgConnection::Check(const PgResult& r) {
    auto status = PQresultStatus(r.get());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        if (PQstatus(conn_) == CONNECTION_BAD) Lost();
        const char* state = PQresultErrorField(r.get(), PG_DIAG_SQLSTATE);
        std::string code = state ? state : "";
        // These are deadlock, serialization failure and unique violation. An error without a code
        // leaves the string empty and counts as not retryable.
        lastRetryable_ = code == "40P01" || code == "40001" || code == "23505";
        throw std::runtime_error(std::string("PostgreSQL: ") + PQresultErrorMessage(r.get()));
    }
}

std::vector<std::vector<std::string>> Rows(const PgResult& result) {
    std::vector<std::vector<std::string>> rows(std::size_t(PQntuples(result.get())));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // PQgetvalue returns an empty string for SQL null, so the two look alike in these rows.
        for (int j = 0; j < PQnfields(result.get()); ++j)
            rows[i].push_back(PQgetvalue(result.get(), int(i), j));
    }
    return rows;
}

// Quoting every item keeps commas, braces, empty strings and the word NULL literal. The item a"b
// gives {"a\"b"}, and no items give {}.
std::string PgArray(const std::vector<std::string>& items) {
    std::string out = "{";
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i) out += ',';
        out += '"';
        for (char c : items[i]) {
            if (c == '"' || c == '\\') out += '\\';
            out += c;
        }
        out += '"';
    }
    return out + "}";
}

}  // namespace server
