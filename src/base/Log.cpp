/*
 * Turns each message into one line and passes it to stderr, an optional rolling file and an
 * optional hook. Log, LogError and LogDebug all go through Write, which holds the mutex of one
 * process-wide Sink from the level check to the hook, so lines from several threads keep the same
 * order in each output. The Logger functions change that Sink under the same mutex, so a setting
 * takes effect between two lines. AppendToFile counts the bytes it wrote and then lets
 * RollIfNeeded act, so a file may pass its limit by its last line.
 */
#include "base/Log.hpp"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <mutex>
#include <string>
#include <utility>

namespace base {
namespace {

struct Sink {
    std::mutex mutex;
    std::ofstream file;
    std::filesystem::path path;
    std::uintmax_t maxBytes = 0;
    std::uintmax_t written = 0;
    int olderFiles = 0;
    // Set while the file cannot be written (a full disk): told once, and nothing rolls.
    bool failing = false;
    LogLevel level = LogLevel::Log;
    LogLevel stderrLevel = LogLevel::Log;
    LogFormat format = LogFormat::Text;
    Logger::Hook hook = nullptr;
    void* hookContext = nullptr;
};

// Built on first use, so code that logs while other globals are still being initialised finds a
// ready sink.
Sink& TheSink() {
    static Sink sink;
    return sink;
}

std::filesystem::path OlderFile(const Sink& sink, int n) {
    return sink.path.string() + "." + std::to_string(n);
}

// The caller holds the mutex. With olderFiles 3, `.3` is removed, `.2` becomes `.3`, `.1` becomes
// `.2` and the current file becomes `.1`; going from the highest number down keeps a rename from
// overwriting a file not yet moved. A maxBytes of 0 turns rolling off.
void RollIfNeeded(Sink& sink) {
    if (sink.maxBytes == 0 || sink.written < sink.maxBytes) return;
    sink.file.close();
    // Errors are ignored: a young log lacks some of the older files, and logging must not throw
    // over that.
    std::error_code ec;
    std::filesystem::remove(OlderFile(sink, sink.olderFiles), ec);
    for (int n = sink.olderFiles - 1; n >= 1; --n)
        std::filesystem::rename(OlderFile(sink, n), OlderFile(sink, n + 1), ec);
    if (sink.olderFiles > 0)
        std::filesystem::rename(sink.path, OlderFile(sink, 1), ec);
    else
        std::filesystem::remove(sink.path, ec);
    sink.file.open(sink.path, std::ios::app);
    sink.written = 0;
}

// Now in UTC, to the millisecond: 2027-01-04T07:03:50.123Z.
std::string UtcNow() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000;
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, int(millis));
    return text;
}

// `text` as a JSON string, quotes included.
std::string JsonString(std::string_view text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += char(c);
        }
    }
    return out + "\"";
}

std::string Line(LogFormat format, LogLevel level, std::string_view message) {
    const char* name = level == LogLevel::Error   ? "error"
                       : level == LogLevel::Debug ? "debug"
                                                  : "info";
    if (format == LogFormat::Json)
        return "{\"time\":\"" + UtcNow() + "\",\"level\":\"" + name +
               "\",\"message\":" + JsonString(message) + "}\n";
    // One entry, one line: a line break inside a message would start a line without a time.
    std::string text(message);
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    return UtcNow() + " " + name + " " + text + "\n";
}

// Only what reached the file counts towards a roll: counting lines a full disk refused
// would roll the real history away.
void AppendToFile(Sink& sink, const std::string& line) {
    sink.file << line;
    // Flushing pushes the line out of the stream's buffer, so a full disk shows in the state
    // tested next and not some lines later.
    sink.file.flush();
    if (!sink.file) {
        // A stream in a failed state refuses all further output; clearing it makes the next line a
        // fresh attempt.
        sink.file.clear();
        if (!std::exchange(sink.failing, true))
            std::fprintf(stderr, "error: cannot write the log file %s; lines go to stderr only\n",
                         sink.path.c_str());
        return;
    }
    // True just for the first line that gets through after a failure, so the note about the gap is
    // written once and follows that line.
    if (std::exchange(sink.failing, false))
        sink.file << Line(sink.format, LogLevel::Error,
                          "lines were lost while the log file could not be written");
    sink.written += line.size();
    RollIfNeeded(sink);
}

void Write(LogLevel level, std::string_view message) {
    Sink& sink = TheSink();
    std::lock_guard lock(sink.mutex);
    // Relies on the order of the LogLevel values: Off is above Error, so it drops errors too.
    if (level < sink.level) return;
    const std::string line = Line(sink.format, level, message);
    if (level >= sink.stderrLevel) std::fputs(line.c_str(), stderr);
    if (sink.file.is_open()) AppendToFile(sink, line);
    // Runs with the mutex held, so a hook must not log or call Logger itself. It gets the bare
    // message, without time or level name.
    if (sink.hook) sink.hook(level, message, sink.hookContext);
}

}  // namespace

void Log(std::string_view message) {
    Write(LogLevel::Log, message);
}
void LogError(std::string_view message) {
    Write(LogLevel::Error, message);
}
void LogDebug(std::string_view message) {
    Write(LogLevel::Debug, message);
}

void Logger::OpenFile(const std::filesystem::path& path, std::uintmax_t maxBytes, int olderFiles) {
    Sink& sink = TheSink();
    std::lock_guard lock(sink.mutex);
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    sink.file.close();
    sink.file.open(path, std::ios::app);
    sink.path = path;
    sink.maxBytes = maxBytes;
    sink.olderFiles = olderFiles;
    // Counting starts from what the file already holds, so a log at its limit rolls at once,
    // before the first new line.
    const auto size = std::filesystem::file_size(path, ec);
    sink.written = ec ? 0 : size;
    sink.failing = false;
    RollIfNeeded(sink);
}

void Logger::ReopenFile() {
    Sink& sink = TheSink();
    std::lock_guard lock(sink.mutex);
    if (!sink.file.is_open()) return;
    // The open stream follows a renamed file, so lines would go on into the moved one; opening by
    // name starts or finds the file at the configured path.
    sink.file.close();
    sink.file.open(sink.path, std::ios::app);
    std::error_code ec;
    sink.written =
        std::filesystem::exists(sink.path, ec) ? std::filesystem::file_size(sink.path, ec) : 0;
}

void Logger::CloseFile() {
    Sink& sink = TheSink();
    std::lock_guard lock(sink.mutex);
    sink.file.close();
}

void Logger::SetFormat(LogFormat format) {
    Sink& sink = TheSink();
    std::lock_guard lock(sink.mutex);
    sink.format = format;
}

void Logger::SetLevel(LogLevel level) {
    Sink& sink = TheSink();
    std::lock_guard lock(sink.mutex);
    sink.level = level;
}

// Applied after the general level, so it can silence stderr further but not bring back lines that
// level dropped.
void Logger::SetStderrLevel(LogLevel level) {
    Sink& sink = TheSink();
    std::lock_guard lock(sink.mutex);
    sink.stderrLevel = level;
}

void Logger::SetHook(Hook hook, void* context) {
    Sink& sink = TheSink();
    std::lock_guard lock(sink.mutex);
    sink.hook = hook;
    sink.hookContext = context;
}

}  // namespace base
