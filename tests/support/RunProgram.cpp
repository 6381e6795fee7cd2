/*
 * Runs a child with its three standard streams on temporary files rather than pipes. The child can
 * therefore write any amount without blocking while the parent merely polls for its exit, and the
 * output is read back once it has been reaped.
 */
#include "support/RunProgram.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "support/TiedChild.hpp"

extern char** environ;

namespace testsupport {
namespace {

std::string ReadAll(std::FILE* file) {
    std::string text;
    // The child shares this file's offset, which its writes left at the end.
    std::rewind(file);
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        text.append(buffer, n);
    std::fclose(file);
    return text;
}

}  // namespace

ProgramResult RunProgram(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                         std::chrono::seconds limit, const std::string& input) {
    // The caller's entries go first, so a lookup that takes the first match, as glibc's getenv
    // does, prefers them to inherited ones.
    std::vector<std::string> environment(env);
    for (char** e = environ; *e; ++e) environment.emplace_back(*e);
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    std::FILE* in = std::tmpfile();
    if (!out || !err || !in) throw std::runtime_error("no temporary file");
    std::fwrite(input.data(), 1, input.size(), in);
    // The child sees the file, not this process's stdio buffer, so the input must be flushed and
    // the shared offset moved back to the start.
    std::fflush(in);
    std::rewind(in);
    const pid_t pid = SpawnTiedChild(
        argv,
        [&] {
            dup2(fileno(in), STDIN_FILENO);
            dup2(fileno(out), STDOUT_FILENO);
            dup2(fileno(err), STDERR_FILENO);
        },
        &environment);
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            // Reaps the killed child and fills in the status: death by signal turns into exit code
            // -1 below.
            waitpid(pid, &status, 0);
            break;
        }
        usleep(20000);
    }
    ProgramResult result;
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::fclose(in);
    result.out = ReadAll(out);
    result.err = ReadAll(err);
    return result;
}

}  // namespace testsupport
