/*
 * Picks the user's data directory from the environment and guards it with an advisory lock on a
 * file inside it. Acquire opens the lock file, takes the lock without waiting and hands the
 * descriptor to a DataDirectoryLock. From then on the open descriptor is the lock, and closing it
 * in the destructor gives the directory free.
 */
#include "base/DataDirectory.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <utility>

#include "base/Log.hpp"

namespace base {

std::filesystem::path DataDirectory() {
    // A variable set to an empty string counts as unset, so the next choice is tried.
    auto env = [](const char* name) -> const char* {
        const char* value = std::getenv(name);
        return value && *value ? value : nullptr;
    };
    // Taken as it is, with no "quartet" folder added, unlike the XDG choice.
    if (const char* home = env("QUARTET_HOME")) return home;
    if (const char* xdg = env("XDG_DATA_HOME")) return std::filesystem::path(xdg) / "quartet";
    if (const char* home = env("HOME")) return std::filesystem::path(home) / ".local/share/quartet";
    return std::filesystem::current_path() / ".quartet";
}

namespace {

// Something else in the lock file's place (a directory) would leave every copy unlocked:
// it is moved aside so that a lock file can be made.
int OpenLockFile(const std::filesystem::path& path) {
    // O_CLOEXEC keeps the descriptor out of programs started from here; an inherited copy would
    // hold the lock after this process ends.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0 || errno != EISDIR) return fd;
    const auto aside = path.string() + ".corrupt";
    std::error_code ec;
    std::filesystem::rename(path, aside, ec);
    if (ec) {
        // The rename may have changed errno, which Acquire reads for its message.
        errno = EISDIR;
        return -1;
    }
    Log(path.string() + " was a directory; moved to " + aside);
    return ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
}

}  // namespace

std::optional<DataDirectoryLock> DataDirectoryLock::Acquire(const std::filesystem::path& dir,
                                                            std::string& error) {
    const auto path = dir / "quartet.lock";
    const int fd = OpenLockFile(path);
    if (fd < 0) {
        error = "cannot open " + path.string() + ": " +
                std::error_code(errno, std::generic_category()).message();
        return std::nullopt;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved first, since close may overwrite errno.
        const int code = errno;
        ::close(fd);
        error = code == EWOULDBLOCK ? "another copy of the game uses " + dir.string()
                                    : "cannot lock " + path.string() + ": " +
                                          std::error_code(code, std::generic_category()).message();
        return std::nullopt;
    }
    return DataDirectoryLock(fd);
}

// The source is left with -1, so its destructor closes nothing and the lock lives on in the new
// object.
DataDirectoryLock::DataDirectoryLock(DataDirectoryLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)) {}

DataDirectoryLock::~DataDirectoryLock() {
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace base
