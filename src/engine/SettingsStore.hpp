#pragma once
// The persistent key-value settings store: integers and strings by key, kept in one JSON
// file that is replaced atomically (temporary file, fsync, rename) whenever it changed. The
// file is written by a background writer; its failures are reported on the flushing thread.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "engine/Event.hpp"

namespace engine {

class FileWriter;

class SettingsStore {
  public:
    /// A store without a file (tests); Flush does nothing.
    SettingsStore();
    /// Reads `file`; a missing, unreadable or corrupt file is logged and read as empty.
    explicit SettingsStore(std::filesystem::path file);
    /// Finishes every write handed to the background writer.
    ~SettingsStore();
    SettingsStore(SettingsStore&&) noexcept;
    SettingsStore& operator=(SettingsStore&&) noexcept;

    int GetInt(std::string_view key, int defaultValue = 0) const;
    std::string GetString(std::string_view key, std::string_view defaultValue = "") const;
    void SetInt(std::string_view key, int value);
    void SetString(std::string_view key, std::string_view value);
    bool HasKey(std::string_view key) const;
    void DeleteKey(std::string_view key);
    void DeleteAll();

    /// Whether something changed that no write has been handed yet.
    bool dirty() const { return dirty_; }
    /// Hands the changed contents to the background writer and returns at once. A write that
    /// failed since the last call is logged here and makes the store dirty again, so this
    /// call tries again.
    void FlushInBackground();
    /// FlushInBackground, then waits for the writer; false (and logged) when the write failed,
    /// in which case the store stays dirty and the next flush tries again.
    bool Flush();

    /// Called with the key of each value that was set to something else or deleted, once the
    /// store holds the change; a write of the value already held calls nothing.
    Event<std::string_view> onChanged;

    /// Why the file could not be read when the store opened, once; none when it was fine.
    std::optional<std::string> TakeLoadProblem() { return std::exchange(loadProblem_, {}); }
    /// Why the file cannot be written, once per spell of failed writes (a full disk); none
    /// while the writes succeed.
    std::optional<std::string> TakeSaveProblem() { return std::exchange(saveProblem_, {}); }

  private:
    using Value = std::variant<int, std::string>;
    void Load();
    std::string Serialize() const;
    bool ReportFailedWrite();
    void NoteRecovery();
    void Changed(std::string_view key);

    std::optional<std::filesystem::path> file_;
    std::map<std::string, Value, std::less<>> values_;
    bool dirty_ = false;
    std::optional<std::string> loadProblem_;
    std::optional<std::string> saveProblem_;
    // Set from the first failed write until a later one succeeds: the spell is logged once.
    std::optional<std::uint64_t> failingSince_;
    std::unique_ptr<FileWriter> writer_;  // started by the first write
    std::uint64_t lastHanded_ = 0;        // generation of the latest write handed to it
};

/// Writes `contents` to `path` so that readers see the old or the new file, never a torn one;
/// the reason when that failed.
std::optional<std::string> TryWriteFileAtomically(const std::filesystem::path& path,
                                                  std::string_view contents);
/// TryWriteFileAtomically that logs a failure.
bool WriteFileAtomically(const std::filesystem::path& path, std::string_view contents);

}  // namespace engine
