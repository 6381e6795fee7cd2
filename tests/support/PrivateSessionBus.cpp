/*
 * Starts a dbus-daemon for one test and plays the desktop's notification service on it. The bus
 * address comes back through a pipe on the daemon's standard output. The service runs sd-bus on
 * one thread of its own: Notify calls arrive there and are recorded, while the test thread only
 * reads the record or queues clicks, both under the mutex. A notice's id is its position in the
 * record plus one, which ties a click to the call it answers.
 */
#include "support/PrivateSessionBus.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <utility>
#include <vector>

#include "support/TiedChild.hpp"

namespace testsupport {

PrivateSessionBus::PrivateSessionBus(const std::filesystem::path& directory) {
    int out[2];
    if (pipe(out) != 0) return;
    const std::string listen = "--address=unix:path=" + (directory / "bus").string();
    const int devNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
    try {
        pid_ = SpawnTiedChild(
            {"dbus-daemon", "--session", "--nofork", listen, "--nopidfile", "--print-address=1"},
            [&] {
                // The daemon prints its address on descriptor 1, so that becomes the pipe.
                // Everything from 3 up is then closed, including the originals of both duplicated
                // descriptors.
                dup2(out[1], STDOUT_FILENO);
                dup2(devNull, STDERR_FILENO);
                close_range(3, ~0U, 0);
            });
    } catch (const std::runtime_error&) {
        // With no child the read below meets end of file at once, so the address stays empty and
        // the destructor has nothing to stop.
        pid_ = -1;
    }
    close(devNull);
    // The parent's write end has to go before the read: while it is open, a daemon that exits
    // without printing would leave the read blocked forever.
    close(out[1]);
    std::string line;
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
    close(out[0]);
    address_ = line;
}

PrivateSessionBus::~PrivateSessionBus() {
    // A pid of -1 must never reach kill, which would take it as every process the user may signal.
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
}

namespace {

// Reads the arguments in signature order up to the actions; the hints and the timeout that follow
// are left unread. A negative return makes sd-bus answer the caller with an error, and nothing is
// recorded.
int OnNotify(sd_bus_message* m, void* userdata, sd_bus_error*) {
    const char *app = nullptr, *icon = nullptr, *summary = nullptr, *body = nullptr;
    unsigned replaces = 0;
    int r = sd_bus_message_read(m, "susss", &app, &replaces, &icon, &summary, &body);
    if (r < 0) return r;
    RecordingNotificationServer::Shown shown{app, icon, summary, body, {}, ""};
    r = sd_bus_message_enter_container(m, 'a', "s");
    for (const char* action = nullptr; r >= 0 && sd_bus_message_read(m, "s", &action) > 0;)
        shown.actions.push_back(action);
    if (r >= 0) r = sd_bus_message_exit_container(m);
    if (r < 0) return r;
    if (const char* sender = sd_bus_message_get_sender(m)) shown.sender = sender;
    const unsigned id = static_cast<RecordingNotificationServer*>(userdata)->Record(shown);
    return sd_bus_reply_method_return(m, "u", id);
}

const sd_bus_vtable kVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("Notify", "susssasa{sv}i", "u", OnNotify, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_VTABLE_END};

}  // namespace

// Waits up to five seconds for the thread to finish its setup, successful or not, so Ready() is
// settled when the constructor returns in time.
RecordingNotificationServer::RecordingNotificationServer(const std::string& address)
    : thread_([this, address] { Serve(address); }) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!started_ && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

RecordingNotificationServer::~RecordingNotificationServer() {
    stop_ = true;
    thread_.join();
}

std::vector<RecordingNotificationServer::Shown> RecordingNotificationServer::shown() const {
    std::lock_guard lock(mutex_);
    return shown_;
}

unsigned RecordingNotificationServer::Record(Shown s) {
    std::lock_guard lock(mutex_);
    shown_.push_back(std::move(s));
    // Taken after the push under the same lock, so the first notice gets 1 and ids never repeat.
    return unsigned(shown_.size());
}

void RecordingNotificationServer::Click(std::size_t index) {
    std::lock_guard lock(mutex_);
    clicks_.push_back(index);
}

void RecordingNotificationServer::Serve(std::string address) {
    sd_bus* bus = nullptr;
    sd_bus_slot* slot = nullptr;
    bool ok = sd_bus_new(&bus) >= 0 && sd_bus_set_address(bus, address.c_str()) >= 0 &&
              sd_bus_set_bus_client(bus, 1) >= 0 && sd_bus_start(bus) >= 0 &&
              sd_bus_add_object_vtable(bus, &slot, "/org/freedesktop/Notifications",
                                       "org.freedesktop.Notifications", kVtable, this) >= 0 &&
              sd_bus_request_name(bus, "org.freedesktop.Notifications", 0) >= 0;
    // Set before the started flag, since the constructor stops waiting on that flag and the caller
    // may then ask Ready().
    ready_ = ok;
    started_ = true;
    while (ok && !stop_) {
        // Clicks are copied out so the lock is released before sd_bus_process, which can call
        // Record on this same thread and would deadlock on the mutex. Index 0 becomes id 1, sent
        // to the sender stored with that notice.
        std::vector<std::pair<unsigned, std::string>> clicks;
        {
            std::lock_guard lock(mutex_);
            for (std::size_t index : clicks_)
                clicks.emplace_back(unsigned(index + 1), shown_.at(index).sender);
            clicks_.clear();
        }
        for (const auto& [id, sender] : clicks) {
            sd_bus_message* signal = nullptr;
            if (sd_bus_message_new_signal(bus, &signal, "/org/freedesktop/Notifications",
                                          "org.freedesktop.Notifications", "ActionInvoked") >= 0 &&
                sd_bus_message_set_destination(signal, sender.c_str()) >= 0 &&
                sd_bus_message_append(signal, "us", id, "default") >= 0)
                sd_bus_send(bus, signal, nullptr);
            sd_bus_message_unref(signal);
        }
        const int r = sd_bus_process(bus, nullptr);
        if (r < 0) break;
        // Waits only when nothing was left to process, and at most 50 ms, so a stop or a new click
        // is noticed soon even on a silent bus.
        if (r == 0) sd_bus_wait(bus, 50'000);
    }
    sd_bus_slot_unref(slot);
    // Flushes first, so a signal still queued is written before the connection closes.
    sd_bus_flush_close_unref(bus);
}

}  // namespace testsupport
