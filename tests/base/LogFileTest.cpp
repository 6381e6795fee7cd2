// The log file on a disk that refuses every write: the older files stay as they are and the
// failure is told once, not once a line.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "base/Log.hpp"

namespace fs = std::filesystem;

namespace {

std::string Contents(const fs::path& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(LogFile, AFullDiskKeepsTheHistoryAndIsToldOnce) {
    const fs::path dir = fs::temp_directory_path() / ("quartet-log-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path log = dir / "quartet.log";
    for (int n = 1; n <= 3; ++n)
        std::ofstream(log.string() + "." + std::to_string(n)) << "history " << n << "\n";
    // Every write to /dev/full fails as on a full disk.
    fs::create_symlink("/dev/full", log);

    testing::internal::CaptureStderr();
    base::Logger::OpenFile(log, 256, 3);
    for (int line = 0; line < 200; ++line) base::Log("a line that does not fit on the disk");
    base::Logger::CloseFile();
    const std::string err = testing::internal::GetCapturedStderr();

    for (int n = 1; n <= 3; ++n)
        EXPECT_EQ(Contents(log.string() + "." + std::to_string(n)),
                  "history " + std::to_string(n) + "\n")
            << "an older file was rolled away";
    EXPECT_TRUE(fs::is_symlink(log)) << "the current file was rolled";
    const std::string told = "error: cannot write the log file " + log.string();
    const auto first = err.find(told);
    ASSERT_NE(first, std::string::npos) << err;
    EXPECT_EQ(err.find(told, first + 1), std::string::npos) << "told more than once";
    fs::remove_all(dir);
}

}  // namespace
