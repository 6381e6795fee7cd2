/*
 * Sends each message to stderr, an optional file and an optional hook, all through one
 * process-wide sink. Log and LogError only choose the level, and Write does the rest under the
 * sink's mutex. The Logger setters take the same mutex, so they can run while other threads log.
 */
#include "engine/Log.hpp"

#include <cstdio>
#include <fstream>
#include <mutex>
#include <string>

namespace engine {
namespace {

struct Sink {
    std::mutex mutex;
    std::ofstream file;
    std::filesystem::path path;
    // Zero means the file is not rolled.
    std::uintmax_t maxBytes = 0;
    std::uintmax_t written = 0;
    LogLevel stderrLevel = LogLevel::Log;
    Logger::Hook hook = nullptr;
    void* hookContext = nullptr;
};

Sink& TheSink() {
    static Sink sink;
    return sink;
}

void RollIfNeeded(Sink& sink) {
    if (sink.maxBytes == 0 || sink.written < sink.maxBytes) return;
    sink.file.close();
    std::error_code ec;
    // With the error code a failed rename does not throw; append mode then goes on with the same
    // file.
    std::filesystem::rename(sink.path, sink.path.string() + ".1", ec);
    sink.file.open(sink.path, std::ios::app);
    sink.written = 0;
}

void Write(LogLevel level, std::string_view message) {
    Sink& sink = TheSink();
    std::lock_guard lock(sink.mutex);
    const char* prefix = level == LogLevel::Error ? "error: " : "";
    if (level >= sink.stderrLevel)
        std::fprintf(stderr, "%s%.*s\n", prefix, int(message.size()), message.data());
    if (sink.file.is_open()) {
        sink.file << prefix << message << '\n';
        sink.file.flush();
        // The 8 covers "error: " and the newline, so a plain line counts 7 too many.
        sink.written += message.size() + 8;
        RollIfNeeded(sink);
    }
    // The mutex is still held here, so a hook must not log or call Logger.
    if (sink.hook) sink.hook(level, message, sink.hookContext);
}

}  // namespace

void Log(std::string_view message) {
    Write(LogLevel::Log, message);
}
void LogError(std::string_view message) {
    Write(LogLevel::Error, message);
}

void Logger::OpenFile(const std::filesystem::path& path, std::uintmax_t maxBytes) {
    Sink& sink = TheSink();
    std::lock_guard lock(sink.mutex);
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    sink.file.open(path, std::ios::app);
    sink.path = path;
    sink.maxBytes = maxBytes;
    // Counts what earlier runs left in the file towards the limit.
    sink.written = std::filesystem::exists(path, ec) ? std::filesystem::file_size(path, ec) : 0;
}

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

}  // namespace engine
