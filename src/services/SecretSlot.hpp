#pragma once
// A small private file holding one remembered value (a token), written atomically, mode 0600.
#include <filesystem>
#include <optional>
#include <string>

namespace services {

/// One remembered value; an empty path remembers nothing.
class SecretSlot {
  public:
    /// The slot at `path`, holding `what` (named in the error a failed write logs).
    SecretSlot(std::filesystem::path path, std::string what)
        : path_(std::move(path)), what_(std::move(what)) {}
    /// The stored value, or none.
    std::optional<std::string> Load() const;
    /// Stores `value` (temporary file, fsync, rename).
    void Save(const std::string& value) const;
    /// Removes the stored value.
    void Clear() const;

  private:
    std::filesystem::path path_;
    std::string what_;
};

}  // namespace services
