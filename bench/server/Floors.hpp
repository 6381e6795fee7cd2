#pragma once
// The physical floors the service is measured against: a raw loopback WebSocket echo, a raw
// SQLite WAL/FULL single-row commit on the same disk, and raw PostgreSQL commits and wakes.
#include <chrono>
#include <filesystem>
#include <string>

#include "BenchClient.hpp"
#include "Stats.hpp"

namespace bench {

/// Round trips of a small text message through a bare Beast echo server on loopback, from a
/// blocking client.
Samples EchoRoundTrips(int count);
/// The same round trips from the benchmark's own client (an Agent on `rigIo`), timed as the
/// service's deliveries are: send, hand-off to the client's I/O thread, echo, arrival there.
Samples AgentEchoRoundTrips(net::io_context& rigIo, int count);
/// Latencies of single-row autocommit inserts in a WAL, synchronous=FULL database in `dir`.
Samples SqliteCommits(const std::filesystem::path& dir, int count);

}  // namespace bench

namespace bench {

/// Single-row autocommit inserts per second on PostgreSQL at `url` (pgbench-style), from
/// `connections` connections each inserting as fast as it can for `duration`.
double PgCommitRate(const std::string& url, int connections, std::chrono::milliseconds duration);
/// One connection commits a row and notifies; the first of `listeners` listening
/// connections wakes: send to wake-up. The others listen too, as every instance of the
/// service does, so each commit signals as many backends as the service's would.
Samples PgNotifyWakes(const std::string& url, int count, int listeners);

}  // namespace bench
