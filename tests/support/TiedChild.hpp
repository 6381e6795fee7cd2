#pragma once
// Child processes of a test that die with it: a crashed test must not leave a server or a
// bus behind that keeps ctest waiting for its timeout.
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace testsupport {

/// Forks and execs `argv` (searched in PATH when it holds no '/'), with `env` as the whole
/// environment when given, else the test's. `prepare` runs in the child before the exec (file
/// descriptors, limits) and may call only async-signal-safe functions. The child gets SIGKILL
/// when the test process ends. Throws when called off the main thread (the kernel ties the
/// child to the forking thread) or when fork fails.
pid_t SpawnTiedChild(const std::vector<std::string>& argv,
                     const std::function<void()>& prepare = {},
                     const std::vector<std::string>* env = nullptr);

}  // namespace testsupport
