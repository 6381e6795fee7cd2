#include "server/FileLock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace server {

std::optional<FileLock> FileLock::Acquire(const std::filesystem::path& file, std::string& error) {
    // flock, not fcntl: SQLite's own fcntl locks on the file neither see nor drop it.
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = "cannot open " + file.string() + ": " +
                std::error_code(errno, std::generic_category()).message();
        return std::nullopt;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int code = errno;
        ::close(fd);
        error = code == EWOULDBLOCK ? "another quartet-server uses " + file.string()
                                    : "cannot lock " + file.string() + ": " +
                                          std::error_code(code, std::generic_category()).message();
        return std::nullopt;
    }
    return FileLock(fd);
}

FileLock::FileLock(FileLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
}

FileLock::~FileLock() {
    if (fd_ >= 0) ::close(fd_);
}

std::optional<FileLock> LockSqliteFile(const std::string& url) {
    if (!url.starts_with("sqlite:")) return std::nullopt;
    // A file that is not there yet is not made here: an empty file is what the store refuses
    // as damaged. Whoever creates it locks it once it exists.
    if (!std::filesystem::exists(url.substr(7))) return std::nullopt;
    std::string error;
    auto lock = FileLock::Acquire(url.substr(7), error);
    if (!lock)
        throw std::runtime_error(error +
                                 " (one server per SQLite file; several servers share a "
                                 "PostgreSQL database)");
    return lock;
}

}  // namespace server
