/*
 * Loads and saves the pending notifications as JSON, holding a lock file during each read or
 * read-change-write cycle. Read and Update take the lock and leave the parsing to ReadUnlocked,
 * which expects it to be held.
 */
#include "services/NotificationStore.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "engine/Log.hpp"
#include "engine/SettingsStore.hpp"

namespace services {
namespace {

// Holds an exclusive lock on a file while it lives (no lock when it cannot be opened).
class FileLock {
  public:
    explicit FileLock(const std::filesystem::path& path)
        : fd_(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
        if (fd_ >= 0)
            while (::flock(fd_, LOCK_EX) < 0 && errno == EINTR) {
            }
    }
    ~FileLock() {
        // Closing the descriptor also releases the lock.
        if (fd_ >= 0) ::close(fd_);
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

  private:
    int fd_;
};

}  // namespace

NotificationStore::NotificationStore(const std::filesystem::path& directory)
    : file_(directory / "notifications.json"), lock_(directory / "notifications.lock") {}

PendingNotifications NotificationStore::Read() const {
    FileLock lock(lock_);
    return ReadUnlocked();
}

void NotificationStore::Update(const std::function<void(PendingNotifications&)>& change) {
    FileLock lock(lock_);
    PendingNotifications list = ReadUnlocked();
    // `change` must not call Read or Update on this store: they open the lock file anew and would
    // wait forever for the lock held here.
    change(list);
    if (!engine::WriteFileAtomically(file_, list.ToJson().dump(2) + "\n"))
        engine::LogError("notifications: cannot write " + file_.string());
}

PendingNotifications NotificationStore::ReadUnlocked() const {
    std::ifstream in(file_, std::ios::binary);
    if (!in) return {};
    std::stringstream text;
    text << in.rdbuf();
    // With exceptions turned off, malformed text gives a discarded value instead of a throw.
    const auto json = nlohmann::json::parse(text.str(), nullptr, false);
    if (auto list = json.is_discarded() ? std::nullopt : PendingNotifications::FromJson(json))
        return *list;
    const auto aside = file_.string() + ".corrupt";
    std::error_code ec;
    // Replaces an earlier ".corrupt" file. This happens under Read as well, so reading can move
    // the file.
    std::filesystem::rename(file_, aside, ec);
    engine::LogError("notifications: " + file_.string() + " is damaged; starting empty (kept as " +
                     aside + ")");
    return {};
}

}  // namespace services
