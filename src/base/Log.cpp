#include "base/Log.hpp"

#include <cstdio>
#include <fstream>
#include <mutex>
#include <string>

namespace base {
namespace {

struct Sink {
    std::mutex mutex;
    std::ofstream file;
    std::filesystem::path path;
    std::uintmax_t maxBytes = 0;
    std::uintmax_t written = 0;
    int olderFiles = 0;
    LogLevel stderrLevel = LogLevel::Log;
    Logger::Hook hook = nullptr;
    void* hookContext = nullptr;
};

Sink& TheSink() {
    static Sink sink;
    return sink;
}

std::filesystem::path OlderFile(const Sink& sink, int n) {
    return sink.path.string() + "." + std::to_string(n);
}

void RollIfNeeded(Sink& sink) {
    if (sink.maxBytes == 0 || sink.written < sink.maxBytes) return;
    sink.file.close();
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

void Write(LogLevel level, std::string_view message) {
    Sink& sink = TheSink();
    std::lock_guard lock(sink.mutex);
    const char* prefix = level == LogLevel::Error ? "error: " : "";
    if (level >= sink.stderrLevel)
        std::fprintf(stderr, "%s%.*s\n", prefix, int(message.size()), message.data());
    if (sink.file.is_open()) {
        sink.file << prefix << message << '\n';
        sink.file.flush();
        sink.written += std::string_view(prefix).size() + message.size() + 1;
        RollIfNeeded(sink);
    }
    if (sink.hook) sink.hook(level, message, sink.hookContext);
}

}  // namespace

void Log(std::string_view message) {
    Write(LogLevel::Log, message);
}
void LogError(std::string_view message) {
    Write(LogLevel::Error, message);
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
    sink.written = std::filesystem::exists(path, ec) ? std::filesystem::file_size(path, ec) : 0;
    RollIfNeeded(sink);
}

void Logger::ReopenFile() {
    Sink& sink = TheSink();
    std::lock_guard lock(sink.mutex);
    if (!sink.file.is_open()) return;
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
