// `cmake --install` puts the game and its data in place, and the installed game plays away
// from the source tree: with its data beside it or along $XDG_DATA_DIRS.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "support/ServerProcess.hpp"
#include "support/TiedChild.hpp"

namespace {

namespace fs = std::filesystem;

int Wait(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int Install(const fs::path& prefix) {
    return Wait(testsupport::SpawnTiedChild(
        {CMAKE_COMMAND, "--install", QUARTET_BUILD_DIR, "--prefix", prefix.string()}, [] {
            // The install's file list is not this test's output.
            std::freopen("/dev/null", "w", stdout);
        }));
}

TEST(InstalledGame, PlaysAMatchWithItsDataBesideItOrAlongXdgDataDirs) {
    testsupport::TempDir dir;
    const fs::path prefix = dir.Path() / "prefix", moved = dir.Path() / "elsewhere";
    ASSERT_EQ(Install(prefix), 0);
    const fs::path data = prefix / "share/quartet";
    ASSERT_TRUE(fs::exists(data / "boards/classic.json"));
    ASSERT_TRUE(fs::exists(data / "ads/ads.json"));
    ASSERT_TRUE(fs::exists(prefix / "bin/quartet-server"));
    struct Case {
        const char* what;
        fs::path dataAt;  // where share/quartet is moved to; empty: left in place
        int exitCode;
    };
    const Case cases[] = {
        {"beside the program", {}, 0},
        {"along XDG_DATA_DIRS", moved / "quartet", 0},
        {"nowhere", dir.Path() / "gone", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path home = dir.Path() / ("home-" + std::to_string(&c - cases));
        fs::create_directories(home);
        if (!c.dataAt.empty()) {
            fs::create_directories(c.dataAt.parent_path());
            fs::rename(data, c.dataAt);
        }
        const fs::path shot = home / "shot.png";
        const std::vector<std::string> env{"QUARTET_HOME=" + home.string(), "HOME=" + home.string(),
                                           "XDG_DATA_DIRS=" + moved.string()};
        const int status = Wait(testsupport::SpawnTiedChild(
            {(prefix / "bin/quartet").string(), "--headless", "--fast", "--play", "computer",
             "--screenshot", shot.string(), "--after", "3", "--seed", "7"},
            {}, &env));
        EXPECT_EQ(status, c.exitCode);
        EXPECT_EQ(fs::exists(shot), c.exitCode == 0);
        if (!c.dataAt.empty()) fs::rename(c.dataAt, data);
    }
}

}  // namespace
