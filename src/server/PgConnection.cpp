#include "server/PgConnection.hpp"

#include <libpq-fe.h>
#include <poll.h>

#include <stdexcept>
#include <vector>

#include "server/Store.hpp"

namespace server {

namespace {

// A link that goes silent (a cut, a stalled host) must not hold a request for minutes: the
// kernel's keepalives and these limits turn it into an error the client sees as
// `unavailable`. What the url sets itself comes after these and wins.
constexpr const char* kLinkDefaults[][2] = {
    {"connect_timeout", "5"},
    {"keepalives", "1"},
    {"keepalives_idle", "2"},
    {"keepalives_interval", "1"},
    {"keepalives_count", "3"},
    {"tcp_user_timeout", "5000"},
    // The database's side of a cut: a statement or a transaction left waiting ends too, and
    // lets go of its locks.
    {"options", "-c statement_timeout=5000 -c idle_in_transaction_session_timeout=10000"},
};

pg_conn* ConnectWithLimits(const std::string& url) {
    std::vector<const char*> keys, values;
    for (const auto& [key, value] : kLinkDefaults) {
        keys.push_back(key);
        values.push_back(value);
    }
    keys.push_back("dbname");
    values.push_back(url.c_str());
    keys.push_back(nullptr);
    values.push_back(nullptr);
    return PQconnectdbParams(keys.data(), values.data(), 1);
}

}  // namespace

PgConnection::PgConnection(const std::string& url) : conn_(ConnectWithLimits(url)) {
    if (PQstatus(conn_) != CONNECTION_OK) {
        std::string message = PQerrorMessage(conn_);
        PQfinish(conn_);
        throw StorageUnavailable("cannot connect to PostgreSQL: " + message);
    }
    // Statements are sent and awaited with a deadline (Await), never blocking on the socket.
    PQsetnonblocking(conn_, 1);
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
        it->second = "q" + std::to_string(prepared_.size());
        try {
            if (!PQsendPrepare(conn_, it->second.c_str(), statement.sql, 0, nullptr)) Lost();
            Check(Await());
        } catch (...) {
            prepared_.erase(it);
            throw;
        }
    }
    std::vector<const char*> values;
    for (const auto& p : statement.params) values.push_back(p.c_str());
    if (!PQsendQueryPrepared(conn_, it->second.c_str(), int(values.size()), values.data(), nullptr,
                             nullptr, 0))
        Lost();
    auto r = Await();
    Check(r);
    return r;
}

PgResult PgConnection::Exec(const char* sql, const std::vector<const char*>& values) {
    if (!PQsendQueryParams(conn_, sql, int(values.size()), nullptr, values.data(), nullptr, nullptr,
                           0))
        Lost();
    auto r = Await();
    Check(r);
    return r;
}

bool PgConnection::WaitFor(short events, Clock::time_point deadline) {
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    pollfd fd{PQsocket(conn_), events, 0};
    return left.count() > 0 && poll(&fd, 1, int(left.count())) > 0;
}

PgResult PgConnection::Await() {
    const auto deadline = Clock::now() + kAnswerWithin;
    int flushed;
    while ((flushed = PQflush(conn_)) == 1) {
        if (!WaitFor(POLLOUT | POLLIN, deadline)) TimedOut();
        if (!PQconsumeInput(conn_)) Lost();
    }
    if (flushed < 0) Lost();
    while (PQisBusy(conn_)) {
        if (!WaitFor(POLLIN, deadline)) TimedOut();
        if (!PQconsumeInput(conn_)) Lost();
    }
    // One statement gives one result; what follows it (nothing, normally) is read and dropped.
    PgResult first(PQgetResult(conn_), PQclear);
    while (PGresult* more = PQgetResult(conn_)) PQclear(more);
    return first;
}

void PgConnection::TimedOut() {
    broken_ = true;
    silent_ = true;
    lastRetryable_ = false;
    throw StorageUnavailable("PostgreSQL did not answer within " +
                             std::to_string(kAnswerWithin.count()) + " ms");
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
