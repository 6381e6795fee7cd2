/*
 * Checks the two things kept in a data directory: the lock that lets one copy of the program use
 * it, and the log file that rolls over at a size limit. Each test gets a fresh directory, and the
 * lock tests tell failures apart by the error text. The logger is shared by the whole process, so
 * its file and stderr level have to be put back after use.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "base/DataDirectory.hpp"
#include "base/Log.hpp"

namespace fs = std::filesystem;

namespace {

struct DataDirectoryTest : ::testing::Test {
    // The process id and test name keep tests running side by side out of each other's directory.
    fs::path dir = fs::temp_directory_path() /
                   ("quartet-data-" + std::to_string(::getpid()) + "-" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
    void SetUp() override {
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        // The file is closed before its directory is removed, even when a test stopped early at a
        // failed assertion.
        base::Logger::CloseFile();
        fs::remove_all(dir);
    }
};

TEST_F(DataDirectoryTest, ASecondCopyCannotTakeTheDirectoryUntilTheFirstLetsGo) {
    std::string error;
    auto first = base::DataDirectoryLock::Acquire(dir, error);
    ASSERT_TRUE(first.has_value()) << error;
    // Both requests come from this one process, so the lock has to hold between two acquisitions
    // and not just between processes.
    EXPECT_FALSE(base::DataDirectoryLock::Acquire(dir, error).has_value());
    EXPECT_NE(error.find("another copy"), std::string::npos) << error;
    first.reset();
    EXPECT_TRUE(base::DataDirectoryLock::Acquire(dir, error).has_value()) << error;
}

TEST_F(DataDirectoryTest, ADirectoryInTheLockFilesPlaceIsMovedAsideAndStillLocksOneCopy) {
    // The inner folder makes the directory non-empty and shows afterwards that its contents were
    // moved along with it.
    fs::create_directories(dir / "quartet.lock" / "inside");
    std::string error;
    auto first = base::DataDirectoryLock::Acquire(dir, error);
    ASSERT_TRUE(first.has_value()) << error;
    EXPECT_TRUE(fs::is_regular_file(dir / "quartet.lock"));
    EXPECT_TRUE(fs::is_directory(dir / "quartet.lock.corrupt" / "inside")) << "kept, not deleted";
    EXPECT_FALSE(base::DataDirectoryLock::Acquire(dir, error).has_value());
    EXPECT_NE(error.find("another copy"), std::string::npos) << error;
}

TEST_F(DataDirectoryTest, AnUnusableDirectorySaysWhy) {
    std::string error;
    EXPECT_FALSE(base::DataDirectoryLock::Acquire(dir / "missing", error).has_value());
    EXPECT_NE(error.find("cannot open"), std::string::npos) << error;
}

TEST_F(DataDirectoryTest, TheLogFileRollsOverIntoAFewBoundedFiles) {
    const fs::path log = dir / "quartet.log";
    constexpr std::uintmax_t kMax = 2000;
    base::Logger::SetStderrLevel(base::LogLevel::Off);
    base::Logger::OpenFile(log, kMax, 2);
    const std::string line(99, 'x');
    // Each entry takes at least 100 bytes with its newline, so 200 of them exceed 20000 bytes
    // against a limit of 2000 a file.
    for (int i = 0; i < 200; ++i) base::Log(line);  // ten files' worth
    base::Logger::CloseFile();
    base::Logger::SetStderrLevel(base::LogLevel::Log);
    for (const fs::path& file : {log, fs::path(log.string() + ".1"), fs::path(log.string() + ".2")})
        ASSERT_TRUE(fs::exists(file)) << file;
    EXPECT_FALSE(fs::exists(log.string() + ".3")) << "older files beyond the limit are dropped";
    // Every line of the file is one entry: its time and level, then the line logged.
    std::string entry;
    std::getline(std::ifstream(log.string() + ".1"), entry);
    EXPECT_TRUE(entry.ends_with(line)) << entry;
    // A file may pass the limit by at most one entry and its newline, and is not rolled before
    // reaching it.
    EXPECT_LE(fs::file_size(log.string() + ".1"), kMax + entry.size() + 1);
    EXPECT_GE(fs::file_size(log.string() + ".1"), kMax);
}

}  // namespace
