#pragma once
// quartet-sim replay: restores a snapshot, plays given throws and moves, prints the result.
#include <ostream>
#include <string>
#include <vector>

namespace quartet {

struct ReplayOptions {
    std::string snapshotFile;
    std::vector<int> dice;
    std::vector<std::string> pieces;
    int rule = 0;
    bool events = false;
    std::string boardFile;
};

/// Runs the replay; 1 when the snapshot or an input is refused.
int RunReplayCommand(const ReplayOptions& options, std::ostream& out, std::ostream& err);

}  // namespace quartet
