// Children started by a test die with it, however it ends, so a crashed test leaves no
// server behind to hold ctest until its timeout.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "support/ServerProcess.hpp"
#include "support/TiedChild.hpp"

namespace {

// Orphans of this process are handed back to it while the object lives, so the test can
// reap its grandchildren itself.
struct OrphansComeHome {
    OrphansComeHome() { prctl(PR_SET_CHILD_SUBREAPER, 1); }
    ~OrphansComeHome() { prctl(PR_SET_CHILD_SUBREAPER, 0); }
};

// Waits up to `limit` for `pid` (a child of this process) to end; false if it still runs.
bool EndsWithin(pid_t pid, std::chrono::seconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST(TiedChild, AServerEndsWithATestThatIsKilled) {
    testsupport::TempDir dir;
    OrphansComeHome home;
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    const pid_t test = fork();
    ASSERT_GE(test, 0);
    if (test == 0) {
        // The doomed test: starts its server, says which one, and dies without cleaning up.
        try {
            testsupport::ServerProcess server("sqlite:" + (dir.Path() / "db").string(),
                                              dir.Path() / "secret");
            const pid_t pid = server.Pid();
            (void)!write(report[1], &pid, sizeof pid);
            kill(getpid(), SIGKILL);
        } catch (...) {
        }
        _exit(1);
    }
    close(report[1]);
    pid_t server = -1;
    const bool started = read(report[0], &server, sizeof server) == ssize_t(sizeof server);
    close(report[0]);
    waitpid(test, nullptr, 0);
    ASSERT_TRUE(started) << "the server did not start";
    const bool ended = EndsWithin(server, std::chrono::seconds(20));
    if (!ended) {
        kill(server, SIGKILL);
        waitpid(server, nullptr, 0);
    }
    EXPECT_TRUE(ended) << "the server outlived its test";
}

TEST(TiedChild, IsRefusedOffTheMainThread) {
    // A child forked by a worker thread would be killed when that thread ends.
    bool refused = false;
    std::thread([&] {
        try {
            testsupport::SpawnTiedChild({"true"});
        } catch (const std::logic_error&) {
            refused = true;
        }
    }).join();
    EXPECT_TRUE(refused);
}

}  // namespace
