#pragma once
// Starting helper programs: argv handed over as it is, never through a shell.
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace services {

/// Starts `argv` (the program looked up in PATH) with its output discarded; its pid, or
/// none when it could not be started.
std::optional<pid_t> SpawnQuietly(const std::vector<std::string>& argv);
/// Waits for `pid`; true when it exited with status 0.
bool WaitSucceeded(pid_t pid);

}  // namespace services
