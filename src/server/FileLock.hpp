#pragma once
// An exclusive lock on a file, held while the object lives; the system drops it when the
// process ends, however it ends.
#include <filesystem>
#include <optional>
#include <string>

namespace server {

/// The lock one server holds on its SQLite file: a second server on the same file would
/// write beside the first and its clients would see neither's changes.
class FileLock {
  public:
    /// The lock of `file` (created if missing); none, with the reason in `error`, when
    /// another process holds it or the file cannot be opened.
    static std::optional<FileLock> Acquire(const std::filesystem::path& file, std::string& error);
    ~FileLock();
    FileLock(FileLock&& other) noexcept;
    FileLock& operator=(FileLock&& other) noexcept;

  private:
    explicit FileLock(int fd) : fd_(fd) {}
    int fd_;
};

/// Locks the file of a "sqlite:PATH" database URL; none for other URLs and for a file not
/// made yet. Throws when another
/// process holds it.
std::optional<FileLock> LockSqliteFile(const std::string& url);

}  // namespace server
