#pragma once
// quartet-sim play: whole computer matches, one JSON line each and a summary; played on the
// rules alone, or with --drawn through the match scene frame by frame.
#include <cstdint>
#include <ostream>
#include <string>

#include <CLI/CLI.hpp>

namespace quartet {

struct PlayOptions {
    int matches = 1;
    int players = 4;
    std::uint64_t seed = 1;
    int rule = 0;
    int mode = 0;
    int jobs = 1;
    std::string snapshotDir;
    std::string boardFile;
    bool drawn = false;  // through the drawn match scene, frame by frame
};

/// The command line options of `play`, read into `options`.
void AddPlayOptions(CLI::App& command, PlayOptions& options);
/// Plays the matches; 1 when one of them got stuck or the board was refused.
int RunPlayCommand(const PlayOptions& options, std::ostream& out, std::ostream& err);

}  // namespace quartet
