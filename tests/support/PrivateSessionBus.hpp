#pragma once
// A private D-Bus session bus for one test (its own dbus-daemon, stopped by pid), and a
// small desktop notification service on it that records what it is asked to show.
#include <sys/types.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

class PrivateSessionBus {
  public:
    /// Starts dbus-daemon listening in `directory`; address() is empty when it failed.
    explicit PrivateSessionBus(const std::filesystem::path& directory);
    ~PrivateSessionBus();
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;
    const std::string& address() const { return address_; }

  private:
    pid_t pid_ = -1;
    std::string address_;
};

/// org.freedesktop.Notifications on a bus; records each Notify call.
class RecordingNotificationServer {
  public:
    struct Shown {
        std::string app, icon, summary, body;
        std::vector<std::string> actions;  // key, label, key, label ...
        std::string sender;                // the caller's unique bus name
    };
    /// Serves on the bus at `address` until destroyed; Ready() says whether it got the name.
    explicit RecordingNotificationServer(const std::string& address);
    ~RecordingNotificationServer();
    RecordingNotificationServer(const RecordingNotificationServer&) = delete;
    RecordingNotificationServer& operator=(const RecordingNotificationServer&) = delete;
    bool Ready() const { return ready_; }
    /// What was shown so far.
    std::vector<Shown> shown() const;
    /// Called from the bus thread; the id the notice gets (1, 2, ...).
    unsigned Record(Shown s);
    /// The player clicks the notice `shown()[index]`: ActionInvoked(id, "default") goes to
    /// its caller, as desktops send it.
    void Click(std::size_t index);

  private:
    void Serve(std::string address);
    mutable std::mutex mutex_;
    std::vector<Shown> shown_;
    std::vector<std::size_t> clicks_;  // taken by the bus thread
    std::atomic<bool> stop_{false};
    std::atomic<bool> ready_{false};
    std::atomic<bool> started_{false};
    std::thread thread_;
};

}  // namespace testsupport
