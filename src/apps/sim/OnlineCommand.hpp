#pragma once
// quartet-sim online: many online matches against a real quartet-server, every side a
// separate signed-in device with its own world state and connection, the connections of a
// driver thread on its one network context.
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

namespace quartet {

struct OnlineOptions {
    /// One or more instances of the service, host:port.
    std::vector<std::string> server{"127.0.0.1:8780"};
    int matches = 1;
    int players = 2;
    int concurrency = 1;
    /// Driver threads; 0: a quarter of the processors.
    int threads = 0;
    std::uint64_t seed = 1;
    double dropRate = 0;
    int rule = 0;
    /// Game time of one frame of every device; longer frames step idle devices less often.
    double frameSeconds = 1.0 / 60;
    /// Game seconds per wall second on every device; 0: as fast as the processors allow.
    double pace = 0;
    /// Real seconds without a throw in a match after which it counts as stuck.
    double stallSeconds = 60;
    /// Devices of each match (the creator's first) that run the match scene; the others
    /// play on the rules alone.
    int drawnDevices = 0;
};

/// Adds the options of the online command to `cmd`.
void AddOnlineOptions(CLI::App& cmd, OnlineOptions& options);
/// Plays the matches: one JSON line per match, then the summary. 0, or 1 when a match
/// desynchronised or got stuck (2 when the service cannot be used).
int RunOnlineCommand(const OnlineOptions& options, std::ostream& out, std::ostream& err);

}  // namespace quartet
