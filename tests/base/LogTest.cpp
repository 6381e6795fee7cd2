// Every log line carries its UTC time and level, as text or as one JSON object.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include <nlohmann/json.hpp>

#include "base/Log.hpp"

namespace {

namespace fs = std::filesystem;

// The lines the log file got while `write` ran in `format`.
std::vector<std::string> LinesWritten(base::LogFormat format, const std::function<void()>& write) {
    // The process id in the name keeps test processes that run at the same time out of each
    // other's file.
    const fs::path file = fs::temp_directory_path() / ("quartet-log-" + std::to_string(getpid()));
    // The logger's settings are static and outlive this call, so what is changed here is put back
    // below; otherwise a later test would find stderr silent or the format still JSON.
    base::Logger::SetStderrLevel(base::LogLevel::Off);
    base::Logger::SetFormat(format);
    base::Logger::OpenFile(file);
    write();
    // The file is closed before it is read, so no line is still waiting in the logger when the
    // count is taken.
    base::Logger::CloseFile();
    base::Logger::SetFormat(base::LogFormat::Text);
    base::Logger::SetStderrLevel(base::LogLevel::Log);
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    fs::remove(file);
    return lines;
}

// Holds what JSON must escape: quotes, a backslash, a newline and a control character. The newline
// also shows that a message cannot break a log line in two, since both tests expect two lines for
// two calls.
const char* kAwkward = "a \"quoted\" back\\slash\nand a second line\x01";

TEST(Log, TextLinesStartWithTheUtcTimeAndTheLevel) {
    auto lines = LinesWritten(base::LogFormat::Text, [] {
        base::Log("started");
        base::LogError(kAwkward);
    });
    ASSERT_EQ(lines.size(), 2u);
    const std::regex time(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z )");
    // match_continuous ties the match to the first character, so a time further along the line
    // would not pass.
    EXPECT_TRUE(std::regex_search(lines[0], time, std::regex_constants::match_continuous));
    EXPECT_TRUE(lines[0].ends_with(" info started")) << lines[0];
    EXPECT_NE(lines[1].find(" error a \"quoted\""), std::string::npos) << lines[1];
}

TEST(Log, JsonLinesAreOneObjectEachWithTheMessageAsWritten) {
    auto lines = LinesWritten(base::LogFormat::Json, [] {
        base::Log("started");
        base::LogError(kAwkward);
    });
    ASSERT_EQ(lines.size(), 2u);
    struct Case {
        const char* level;
        std::string message;
    };
    const Case cases[] = {{"info", "started"}, {"error", kAwkward}};
    for (std::size_t i = 0; i < 2; ++i) {
        // parse throws on anything but one complete JSON value, so a badly escaped message fails
        // here, before the fields are compared.
        auto entry = nlohmann::json::parse(lines[i]);
        EXPECT_EQ(entry["level"], cases[i].level);
        EXPECT_EQ(entry["message"], cases[i].message);
        EXPECT_TRUE(entry["time"].get<std::string>().ends_with("Z"));
    }
}

TEST(Log, DebugLinesAreDroppedUnlessTheLevelLetsThemThrough) {
    auto dropped = LinesWritten(base::LogFormat::Text, [] {
        base::LogDebug("a snapshot");
        base::Log("started");
    });
    ASSERT_EQ(dropped.size(), 1u);
    EXPECT_TRUE(dropped[0].ends_with(" info started")) << dropped[0];
    auto kept = LinesWritten(base::LogFormat::Text, [] {
        // The level is raised and put back inside the callback, so the second debug call meets the
        // usual level again. Two calls therefore leave one line.
        base::Logger::SetLevel(base::LogLevel::Debug);
        base::LogDebug("a snapshot");
        base::Logger::SetLevel(base::LogLevel::Log);
        base::LogDebug("another snapshot");
    });
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_TRUE(kept[0].ends_with(" debug a snapshot")) << kept[0];
}

}  // namespace
