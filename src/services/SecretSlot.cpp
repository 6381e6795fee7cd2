/*
 * Keeps one printable string in a file of its own: saving writes a sibling temporary file and
 * renames it over the old one, loading reads the whole file and moves it aside if a byte is not
 * allowed.
 */
#include "services/SecretSlot.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "engine/Log.hpp"

namespace services {

std::optional<std::string> SecretSlot::Load() const {
    if (path_.empty()) return std::nullopt;
    std::ifstream in(path_, std::ios::binary);
    if (!in) return std::nullopt;
    std::string value((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // An empty file counts as no value; the check below would accept it, since `all_of` holds for
    // an empty range.
    if (value.empty()) return std::nullopt;
    if (std::all_of(value.begin(), value.end(), IsTokenChar)) return value;
    SetAside("is damaged");
    return std::nullopt;
}

// Accepts 0x21 to 0x7e, so even a trailing newline makes a value damaged.
bool SecretSlot::IsTokenChar(char c) {
    return c > ' ' && c < 0x7f;
}

void SecretSlot::SetAside(std::string_view why) const {
    if (path_.empty()) return;
    const auto aside = path_.string() + ".corrupt";
    std::error_code ec;
    std::filesystem::rename(path_, aside, ec);
    // With no file there the rename fails, and nothing is logged.
    if (ec) return;
    engine::LogError(what_ + ": " + path_.string() + " " + std::string(why) +
                     "; not used (kept as " + aside + ")");
}

void SecretSlot::Save(const std::string& value) const {
    if (path_.empty()) return;
    std::error_code ec;
    std::filesystem::create_directories(path_.parent_path(), ec);
    auto temp = path_.string() + ".tmp";
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    bool ok = fd >= 0 && ::write(fd, value.data(), value.size()) == ssize_t(value.size()) &&
              ::fsync(fd) == 0;
    // Taken before `close`, which may change errno; 0 means the rename below is what failed.
    const int failure = ok ? 0 : errno;
    if (fd >= 0) ::close(fd);
    if (ok && std::rename(temp.c_str(), path_.c_str()) == 0) return;
    engine::LogError("cannot remember " + what_ + " in " + path_.string() + ": " +
                     std::strerror(failure ? failure : errno));
    ::unlink(temp.c_str());
}

void SecretSlot::Clear() const {
    if (path_.empty()) return;
    std::error_code ec;
    std::filesystem::remove(path_, ec);
}

}  // namespace services
