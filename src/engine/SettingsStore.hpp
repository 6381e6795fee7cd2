#pragma once
// The persistent key-value settings store: integers and strings by key, kept in one JSON
// file that is replaced atomically (temporary file, fsync, rename) whenever it changed.
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace engine {

class SettingsStore {
  public:
    /// A store without a file (tests); Flush does nothing.
    SettingsStore() = default;
    /// Reads `file`; a missing, unreadable or corrupt file is logged and read as empty.
    explicit SettingsStore(std::filesystem::path file);

    int GetInt(std::string_view key, int defaultValue = 0) const;
    std::string GetString(std::string_view key, std::string_view defaultValue = "") const;
    void SetInt(std::string_view key, int value);
    void SetString(std::string_view key, std::string_view value);
    bool HasKey(std::string_view key) const;
    void DeleteKey(std::string_view key);
    void DeleteAll();

    /// Whether something changed since the last Flush.
    bool dirty() const { return dirty_; }
    /// Writes the file if something changed; false (and logged) when writing failed,
    /// in which case the store stays dirty and the next Flush tries again.
    bool Flush();

  private:
    using Value = std::variant<int, std::string>;
    void Load();
    std::string Serialize() const;

    std::optional<std::filesystem::path> file_;
    std::map<std::string, Value, std::less<>> values_;
    bool dirty_ = false;
};

/// Writes `contents` to `path` so that readers see the old or the new file, never a torn one.
bool WriteFileAtomically(const std::filesystem::path& path, std::string_view contents);

}  // namespace engine
