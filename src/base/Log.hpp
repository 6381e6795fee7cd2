#pragma once
// The process's log (shared by the game and the server): "log" for diagnostics ("info" on
// the line), "error" for failures, and "debug" for bulky detail that is dropped unless asked
// for. Lines go to stderr (down to a level) and, once a file is opened, to a log file that
// rolls over at a size limit and keeps a few older files. Every line starts with its UTC
// time and level, or is one JSON object.
#include <cstdint>
#include <filesystem>
#include <string_view>

namespace base {

/// Writes a diagnostic line.
void Log(std::string_view message);
/// Writes an error line.
void LogError(std::string_view message);
/// Writes a debug line, when the log level lets debug lines through.
void LogDebug(std::string_view message);

enum class LogLevel { Debug, Log, Error, Off };

/// How a line is written: "2027-01-04T07:03:50.123Z info text", or one JSON object
/// {"time":..., "level":..., "message":...}.
enum class LogFormat { Text, Json };

/// Process-wide log sink settings.
class Logger {
  public:
    /// Also appends every line to `path`. Past `maxBytes` the file rolls over: it becomes
    /// `path.1`, the older ones move up to `path.<olderFiles>`, and the oldest is dropped.
    static void OpenFile(const std::filesystem::path& path, std::uintmax_t maxBytes = 1u << 20,
                         int olderFiles = 3);
    /// Opens the file again under its name (after logrotate moved it); none open: nothing.
    static void ReopenFile();
    /// Stops writing the file.
    static void CloseFile();
    /// Writes the lines that follow in `format`.
    static void SetFormat(LogFormat format);
    /// Lines below `level` are dropped everywhere (default: Log, so no debug lines).
    static void SetLevel(LogLevel level);
    /// Lines below `level` are dropped from stderr (the file keeps what the level lets by).
    static void SetStderrLevel(LogLevel level);
    /// Receives every line (level, text); tests use it to assert on log lines.
    using Hook = void (*)(LogLevel, std::string_view, void* context);
    static void SetHook(Hook hook, void* context);
};

}  // namespace base
