#pragma once
// A small private file holding one remembered value (a token), written atomically, mode 0600.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace services {

/// One remembered value; an empty path remembers nothing.
class SecretSlot {
  public:
    /// The slot at `path`, holding `what` (named in the error a failed write logs).
    SecretSlot(std::filesystem::path path, std::string what)
        : path_(std::move(path)), what_(std::move(what)) {}
    /// The stored value, or none; a damaged file (not a token's printable text) is set aside
    /// as `<path>.corrupt` and logged.
    std::optional<std::string> Load() const;
    /// Stores `value` (temporary file, fsync, rename).
    void Save(const std::string& value) const;
    /// Removes the stored value.
    void Clear() const;

    /// Moves the stored value to `<path>.corrupt` and logs that it `why` ("is damaged"): a
    /// value that cannot be used is kept for whoever wants it back, not deleted.
    void SetAside(std::string_view why) const;

  private:
    static bool IsTokenChar(char c);
    std::filesystem::path path_;
    std::string what_;
};

}  // namespace services
