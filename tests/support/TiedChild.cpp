#include "support/TiedChild.hpp"

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <stdexcept>

extern char** environ;

namespace testsupport {

namespace {

std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (auto& t : texts) pointers.push_back(t.data());
    pointers.push_back(nullptr);
    return pointers;
}

}  // namespace

pid_t SpawnTiedChild(const std::vector<std::string>& argv, const std::function<void()>& prepare,
                     const std::vector<std::string>* env) {
    // PR_SET_PDEATHSIG fires when the forking thread ends, not the process: only the main
    // thread lives exactly as long as the test.
    if (gettid() != getpid())
        throw std::logic_error("test children are started from the main thread");
    std::vector<std::string> args = argv, envTexts = env ? *env : std::vector<std::string>{};
    auto argPointers = Pointers(args);
    auto envPointers = Pointers(envTexts);
    char** envp = env ? envPointers.data() : environ;
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid > 0) return pid;
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);  // the test ended before the tie was made
    if (prepare) prepare();
    if (args[0].find('/') == std::string::npos)
        execvpe(argPointers[0], argPointers.data(), envp);
    else
        execve(argPointers[0], argPointers.data(), envp);
    _exit(127);
}

}  // namespace testsupport
