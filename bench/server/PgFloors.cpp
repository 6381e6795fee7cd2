/*
 * Measures PostgreSQL through blocking libpq calls, with each connection owned by a Connection
 * that closes it. PgCommitRate gives each thread its own connection and adds up their commits;
 * PgNotifyWakes sends one commit at a time and waits until the listeners have seen it. Failed
 * connections and statements end in exceptions from Connect and Exec.
 */
#include <libpq-fe.h>
#include <poll.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include "Floors.hpp"

namespace bench {
namespace {

using Clock = std::chrono::steady_clock;
using Connection = std::unique_ptr<PGconn, decltype(&PQfinish)>;

Connection Connect(const std::string& url) {
    Connection c(PQconnectdb(url.c_str()), &PQfinish);
    if (PQstatus(c.get()) != CONNECTION_OK)
        throw std::runtime_error(std::string("PostgreSQL: ") + PQerrorMessage(c.get()));
    // Creating a table that already exists raises a notice, which libpq would otherwise print to
    // stderr.
    PQsetNoticeProcessor(
        c.get(), [](void*, const char*) {}, nullptr);
    return c;
}

void Exec(PGconn* c, const char* sql) {
    std::unique_ptr<PGresult, decltype(&PQclear)> r(PQexec(c, sql), &PQclear);
    auto status = PQresultStatus(r.get());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        throw std::runtime_error(std::string("PostgreSQL: ") + PQerrorMessage(c));
}

constexpr const char* kTable =
    "CREATE TABLE IF NOT EXISTS bench_floor(k bigserial PRIMARY KEY, v text NOT NULL)";
constexpr const char* kInsert =
    "INSERT INTO bench_floor(v) VALUES('vvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvv')";

// Waits up to a second for notifications on `c`; true when some came.
bool Drain(PGconn* c) {
    pollfd fd{PQsocket(c), POLLIN, 0};
    poll(&fd, 1, 1000);
    // Needed before PQnotifies, which only looks at input already read from the socket.
    PQconsumeInput(c);
    bool any = false;
    // Empties the list, so several notifications count as one wake.
    while (PGnotify* n = PQnotifies(c)) {
        any = true;
        PQfreemem(n);
    }
    return any;
}

}  // namespace

double PgCommitRate(const std::string& url, int connections, std::chrono::milliseconds duration) {
    Exec(Connect(url).get(), kTable);
    std::vector<Connection> pool;
    // Opened before the clock starts, so connecting does not lower the rate.
    for (int i = 0; i < connections; ++i) pool.push_back(Connect(url));
    std::atomic<long> commits{0};
    const auto until = Clock::now() + duration;
    const auto start = Clock::now();
    std::vector<std::thread> writers;
    for (auto& c : pool) {
        writers.emplace_back([&, conn = c.get()] {
            while (Clock::now() < until) {
                Exec(conn, kInsert);
                ++commits;
            }
        });
    }
    for (auto& t : writers) t.join();
    // Divides by the real time, since an insert begun just before the end finishes after it: 5000
    // commits in 2.5 s give 2000.
    return double(commits) / std::chrono::duration<double>(Clock::now() - start).count();
}

// At least one listener is needed, because the first one is timed.
Samples PgNotifyWakes(const std::string& url, int count, int listeners) {
    auto writer = Connect(url);
    Exec(writer.get(), kTable);
    std::vector<Connection> listening;
    for (int i = 0; i < listeners; ++i) {
        listening.push_back(Connect(url));
        Exec(listening.back().get(), "LISTEN bench_wake");
    }
    // One query string runs as one transaction, so the notification goes out with the row's
    // commit.
    const std::string commitAndNotify = std::string(kInsert) + "; NOTIFY bench_wake";
    Samples samples;
    for (int i = 0; i < count; ++i) {
        auto start = Clock::now();
        Exec(writer.get(), commitAndNotify.c_str());
        while (!Drain(listening.front().get())) {
        }
        samples.micros.push_back(
            std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        // The others' notifications, so they do not pile up.
        for (std::size_t l = 1; l < listening.size(); ++l)
            while (!Drain(listening[l].get())) {
            }
    }
    return samples;
}

}  // namespace bench
