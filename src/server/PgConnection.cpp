#include "server/PgConnection.hpp"

#include <libpq-fe.h>

#include <stdexcept>

#include "server/Store.hpp"

namespace server {

PgConnection::PgConnection(const std::string& url) : conn_(PQconnectdb(url.c_str())) {
    if (PQstatus(conn_) != CONNECTION_OK) {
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

PgResult PgConnection::Run(const char* sql, std::initializer_list<std::string> params) {
    std::vector<const char*> values;
    for (const auto& p : params) values.push_back(p.c_str());
    PgResult r(
        PQexecParams(conn_, sql, int(values.size()), nullptr, values.data(), nullptr, nullptr, 0),
        PQclear);
    auto status = PQresultStatus(r.get());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        if (PQstatus(conn_) == CONNECTION_BAD) {
            // The owner reconnects on its own schedule; resetting here would retry at once.
            broken_ = true;
            lastRetryable_ = false;
            throw StorageUnavailable(std::string("PostgreSQL connection lost: ") +
                                     PQerrorMessage(conn_));
        }
        const char* state = PQresultErrorField(r.get(), PG_DIAG_SQLSTATE);
        std::string code = state ? state : "";
        lastRetryable_ = code == "40P01" || code == "40001" || code == "23505";
        throw std::runtime_error(std::string("PostgreSQL: ") + PQresultErrorMessage(r.get()));
    }
    return r;
}

std::vector<std::vector<std::string>> Rows(const PgResult& result) {
    std::vector<std::vector<std::string>> rows(std::size_t(PQntuples(result.get())));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        for (int j = 0; j < PQnfields(result.get()); ++j)
            rows[i].push_back(PQgetvalue(result.get(), int(i), j));
    }
    return rows;
}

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
