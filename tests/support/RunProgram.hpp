#pragma once
// Runs a program to its end and keeps what it wrote.
#include <chrono>
#include <string>
#include <vector>

namespace testsupport {

/// How a program ended and what it wrote.
struct ProgramResult {
    int exitCode = -1;  ///< -1 when killed by a signal or stopped for running too long
    std::string out, err;
};

/// Runs `argv` with the test's environment plus `env` ("NAME=value") and `input` on its
/// standard input, and waits for it; past `limit` it is killed.
ProgramResult RunProgram(const std::vector<std::string>& argv,
                         const std::vector<std::string>& env = {},
                         std::chrono::seconds limit = std::chrono::seconds(60),
                         const std::string& input = {});

}  // namespace testsupport
