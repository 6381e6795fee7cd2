#pragma once
// The durable store of pending notifications: one JSON file under the data directory,
// written atomically, changed under a file lock so that the game and a timer-started
// delivery never lose each other's changes. A damaged file is set aside and logged.
#include <filesystem>
#include <functional>

#include "services/PendingNotifications.hpp"

namespace services {

class NotificationStore {
  public:
    /// The store "notifications.json" in `directory`.
    explicit NotificationStore(const std::filesystem::path& directory);
    /// The notifications as stored now.
    PendingNotifications Read() const;
    /// Reads, lets `change` edit, and writes back, all under the lock.
    void Update(const std::function<void(PendingNotifications&)>& change);
    /// The file.
    const std::filesystem::path& path() const { return file_; }

  private:
    PendingNotifications ReadUnlocked() const;

    std::filesystem::path file_;
    std::filesystem::path lock_;
};

}  // namespace services
