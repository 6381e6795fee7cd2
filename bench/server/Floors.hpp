#pragma once
// The physical floor the service is measured against: a raw loopback WebSocket echo and a
// raw SQLite WAL/FULL single-row commit on the same disk.
#include <filesystem>

#include "Stats.hpp"

namespace bench {

/// Round trips of a small text message through a bare Beast echo server on loopback.
Samples EchoRoundTrips(int count);
/// Latencies of single-row autocommit inserts in a WAL, synchronous=FULL database in `dir`.
Samples SqliteCommits(const std::filesystem::path& dir, int count);

}  // namespace bench
