#pragma once
#include <filesystem>
#include <optional>
#include <string>

namespace base {

/// The user's data directory: $QUARTET_HOME, else $XDG_DATA_HOME/quartet, else
/// ~/.local/share/quartet. Not created here.
std::filesystem::path DataDirectory();

/// Holds the lock file "quartet.lock" of a data directory while it lives, so that a second
/// copy of the game cannot write the same settings and saved matches. The operating system
/// drops the lock when the process ends, however it ends.
class DataDirectoryLock {
  public:
    /// The lock of `dir`; none, with the reason in `error`, when another process holds it or
    /// the lock file cannot be opened.
    static std::optional<DataDirectoryLock> Acquire(const std::filesystem::path& dir,
                                                    std::string& error);
    ~DataDirectoryLock();
    DataDirectoryLock(DataDirectoryLock&& other) noexcept;
    DataDirectoryLock& operator=(DataDirectoryLock&&) = delete;

  private:
    explicit DataDirectoryLock(int fd) : fd_(fd) {}
    int fd_;
};

}  // namespace base
