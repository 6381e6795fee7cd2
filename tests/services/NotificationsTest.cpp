// Desktop notifications against a private session bus with a recording notification
// service; the durable store; the wake-up timer's command lines.
#include <gtest/gtest.h>

#include <fnmatch.h>

#include <fstream>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "services/DesktopNotifications.hpp"
#include "services/InMemoryLocalNotifications.hpp"
#include "support/ErrorLog.hpp"
#include "support/PrivateSessionBus.hpp"
#include "support/ServerProcess.hpp"

namespace {

using namespace std::chrono_literals;
using services::DesktopNotificationOptions;
using services::DesktopNotifications;
using services::Notification;
using services::WallClock;

// Builds a notification without an id. Its group matches the channel registered in the first bus
// test; the other tests register no such channel and still schedule it.
Notification Reminder(WallClock::time_point at, std::string title = "Get back to the game!") {
    Notification n;
    n.Title = std::move(title);
    n.Body = "Notification from my Game";
    n.Group = "notification_channel_id";
    n.DeliveryTime = at;
    return n;
}

// Runs each test against its own bus, recorder and store directory, so notifications on the user's
// desktop are not involved.
class DesktopNotificationsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Skipping here keeps the test body from running. The members are built before SetUp, so
        // the recorder has by then already been given the address, even an empty one.
        if (bus.address().empty()) GTEST_SKIP() << "dbus-daemon is not installed";
        ASSERT_TRUE(server.Ready());
    }
    // Background delivery is off by default, so a test decides itself when DeliverDue runs and at
    // what time.
    DesktopNotificationOptions Options(bool background = false) {
        DesktopNotificationOptions o;
        o.directory = dir.Path();
        o.busAddress = bus.address();
        o.deliverInBackground = background;
        return o;
    }
    // The order matters: the bus is built from the directory's path and the recorder from the bus
    // address. Destruction runs the other way round, so the directory goes last.
    testsupport::TempDir dir;
    testsupport::PrivateSessionBus bus{dir.Path()};
    testsupport::RecordingNotificationServer server{bus.address()};
};

TEST_F(DesktopNotificationsTest, ShowsWhatIsDueOnTheBusAndForgetsIt) {
    DesktopNotifications manager(Options());
    manager.Initialize({{"notification_channel_id", "Get back to the game!", "desc"}});
    const auto now = WallClock::now();
    const auto soon = manager.ScheduleNotification(Reminder(now + 1h));
    const auto later = manager.ScheduleNotification(Reminder(now + 72h, "Later"));
    ASSERT_TRUE(soon && later);
    EXPECT_NE(soon->Id, later->Id);

    // The time passed in stands for the clock. At now nothing is due; at now + 2h the one-hour
    // reminder is due and the 72-hour one is not, so the count is 1 and Later stays pending.
    EXPECT_EQ(manager.DeliverDue(now), 0);
    EXPECT_EQ(manager.DeliverDue(now + 2h), 1);
    const auto shown = server.shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].summary, "Get back to the game!");
    EXPECT_EQ(shown[0].body, "Notification from my Game");
    EXPECT_EQ(shown[0].app, "Quartet");
    ASSERT_EQ(manager.Pending().size(), 1u);
    EXPECT_EQ(manager.Pending()[0].notification.Title, "Later");
}

TEST_F(DesktopNotificationsTest, ANoticeWithAnActionHandsItBackWhenClickedAndOthersDoNot) {
    DesktopNotifications manager(Options());
    manager.Initialize({});
    std::mutex mutex;
    std::vector<std::string> chosen;
    // The handler may run on another thread than the test, so chosen is written and read under the
    // mutex.
    manager.SetActionHandler([&](std::string action) {
        std::lock_guard lock(mutex);
        chosen.push_back(std::move(action));
    });
    // A time one second in the past makes a notification due for DeliverDue() called without an
    // argument.
    Notification invitation = Reminder(WallClock::now() - 1s, "New challenge");
    invitation.Action = "open-room:r1";
    // Scheduled first and expected first in shown, although its time is taken a moment after the
    // invitation's.
    manager.ScheduleNotification(Reminder(WallClock::now() - 1s));
    manager.ScheduleNotification(invitation);
    ASSERT_EQ(manager.DeliverDue(), 2);
    const auto shown = server.shown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_TRUE(shown[0].actions.empty()) << "a reminder only tells";
    // D-Bus notification actions come as pairs of key and label. The key default stands for a
    // click on the notification itself, and Open is its label.
    EXPECT_EQ(shown[1].actions, (std::vector<std::string>{"default", "Open"}));
    // The index refers to the order in shown. This click on the plain reminder must hand nothing
    // back; the next one must hand back open-room:r1.
    server.Click(0);
    server.Click(1);
    const auto until = std::chrono::steady_clock::now() + 10s;
    auto count = [&] {
        std::lock_guard lock(mutex);
        return chosen.size();
    };
    while (count() == 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(5ms);
    std::this_thread::sleep_for(200ms);  // a second choice, were there one, would be in by now
    std::lock_guard lock(mutex);
    EXPECT_EQ(chosen, std::vector<std::string>{"open-room:r1"});
}

TEST_F(DesktopNotificationsTest, ALaterStartShowsWhatBecameDueMeanwhile) {
    {
        // The inner scope ends the first manager before the second opens the same directory, as a
        // restart of the game would.
        DesktopNotifications first(Options());
        first.Initialize({});
        first.ScheduleNotification(Reminder(WallClock::now() - 1min));
        // Already a minute overdue, yet still pending: with background delivery off, scheduling
        // alone shows nothing.
        EXPECT_EQ(first.Pending().size(), 1u);
    }
    EXPECT_TRUE(server.shown().empty());
    // The constructor itself delivers what is overdue. Neither Initialize nor DeliverDue is called
    // on this manager.
    DesktopNotifications second(Options());
    ASSERT_EQ(server.shown().size(), 1u);
    EXPECT_TRUE(second.Pending().empty());
}

TEST_F(DesktopNotificationsTest, TheRunningGameShowsANotificationWhenItFallsDue) {
    // Background delivery is on and the test never calls DeliverDue, so the manager has to notice
    // the due time by itself.
    DesktopNotifications manager(Options(true));
    manager.Initialize({});
    manager.ScheduleNotification(Reminder(WallClock::now() + 300ms));
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (server.shown().empty() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(20ms);
    EXPECT_EQ(server.shown().size(), 1u);
    EXPECT_TRUE(manager.Pending().empty());
}

// Uses no fixture, so it also runs where dbus-daemon is not installed.
TEST(DesktopNotifications, WithoutASessionBusLogsOnceAndKeepsThePending) {
    testsupport::TempDir dir;
    testsupport::ErrorLog errors;
    DesktopNotificationOptions o;
    o.directory = dir.Path();
    // A socket path in the fresh temporary directory where no bus listens, so connecting fails.
    o.busAddress = "unix:path=" + (dir.Path() / "no-bus").string();
    o.deliverInBackground = false;
    DesktopNotifications manager(o);
    manager.Initialize({});
    manager.ScheduleNotification(Reminder(WallClock::now() - 1s));
    EXPECT_EQ(manager.DeliverDue(), 0);
    // The second attempt fails like the first and keeps the notification too, but must not add
    // another line to the log.
    EXPECT_EQ(manager.DeliverDue(), 0);
    EXPECT_EQ(manager.Pending().size(), 1u);
    ASSERT_EQ(errors.lines.size(), 1u);
    EXPECT_NE(errors.lines[0].find("no D-Bus session bus"), std::string::npos);
}

// A file that cannot be parsed reads as an empty store and is kept under another name. The store
// must then be usable again, which a second store object on the same directory confirms.
TEST(NotificationStore, ADamagedStoreIsSetAsideAndLogged) {
    testsupport::TempDir dir;
    std::ofstream(dir.Path() / "notifications.json") << "{\"pending\": [ {broken";
    testsupport::ErrorLog errors;
    services::NotificationStore store(dir.Path());
    EXPECT_TRUE(store.Read().pending.empty());
    ASSERT_EQ(errors.lines.size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(dir.Path() / "notifications.json.corrupt"));
    store.Update([](auto& list) { list.Add(Reminder(WallClock::now())); });
    EXPECT_EQ(services::NotificationStore(dir.Path()).Read().pending.size(), 1u);
}

TEST(NotificationStore, KeepsEveryFieldAcrossAReadBack) {
    testsupport::TempDir dir;
    services::NotificationStore store(dir.Path());
    // A whole number of seconds, so the comparison of times below does not depend on how finely
    // the store keeps them.
    Notification n = Reminder(WallClock::time_point(std::chrono::seconds(1'800'000'000)));
    n.SmallIcon = "small";
    n.BadgeNumber = 3;
    n.Action = "open-room:r1";
    store.Update([&](auto& list) {
        list.channels.push_back({"id", "name", "description"});
        // Add returns the stored entry, whose new id is then used to switch rescheduling on.
        list.SetReschedule(list.Add(n).Id, true);
    });
    const auto read = store.Read();
    ASSERT_EQ(read.pending.size(), 1u);
    const auto& p = read.pending[0];
    EXPECT_TRUE(p.Reschedule);
    EXPECT_EQ(p.notification.DeliveryTime, n.DeliveryTime);
    EXPECT_EQ(p.notification.SmallIcon, "small");
    EXPECT_EQ(p.notification.BadgeNumber, 3);
    EXPECT_EQ(p.notification.Action, "open-room:r1");
    EXPECT_EQ(read.channels.at(0).Description, "description");
    // One Add moves the counter to 2. It is read back with the list, so later ids go on from
    // there.
    EXPECT_EQ(read.nextId, 2);
}

// The user's service manager as systemd documents it, for the commands a timer issues:
// `systemd-run` refuses a unit whose name is still loaded (its timer, or its service while
// that runs), `systemctl stop` takes fnmatch patterns against the loaded units, and a
// timer that fires runs its service until that exits.
struct UserManager {
    // Full unit names with their suffix. A timer and the service it starts are separate entries.
    std::set<std::string> loaded;
    std::vector<std::vector<std::string>> ran;
    int refused = 0;

    // Plays both commands and returns whether the command succeeded. Each call is recorded first,
    // so refused ones are in ran too.
    bool Run(const std::vector<std::string>& argv) {
        ran.push_back(argv);
        if (argv.at(0) == "systemctl") {
            // The patterns start after systemctl, --user and stop. A pattern ending in .timer
            // leaves a running service loaded.
            for (std::size_t i = 3; i < argv.size(); ++i)
                std::erase_if(loaded, [&](const std::string& unit) {
                    return ::fnmatch(argv[i].c_str(), unit.c_str(), 0) == 0;
                });
            return true;
        }
        // Relies on --unit= being the fifth argument: --unit=x-1 gives x-1, which is refused while
        // x-1.timer or x-1.service is loaded.
        const std::string unit = argv.at(4).substr(std::string("--unit=").size());
        if (loaded.contains(unit + ".timer") || loaded.contains(unit + ".service")) {
            ++refused;
            return false;
        }
        loaded.insert(unit + ".timer");
        return true;
    }
    // The returned function holds this, so the manager must outlive the timers made with it; the
    // tests declare it first.
    services::SystemdUserTimer::Runner Runner() {
        return [this](const auto& argv) { return Run(argv); };
    }
    std::vector<std::string> Timers() const {
        std::vector<std::string> timers;
        for (const auto& unit : loaded)
            if (unit.ends_with(".timer")) timers.push_back(unit);
        return timers;
    }
    // The one timer fires; its service runs until Exit.
    std::string Fire() {
        const auto timers = Timers();
        if (timers.size() != 1) throw std::logic_error("not one timer");
        // Swaps the suffix, so x-1.timer gives x-1.service. The timer stays loaded beside the
        // service.
        const std::string service =
            timers[0].substr(0, timers[0].size() - std::string(".timer").size()) + ".service";
        loaded.insert(service);
        return service;
    }
    void Exit(const std::string& service) { loaded.erase(service); }
};

TEST(SystemdUserTimer, ReplacesTheTimerWithOneAtTheNextDueTime) {
    UserManager manager;
    services::SystemdUserTimer timer("/opt/quartet", "/home/u/q", manager.Runner());
    timer.Arm(WallClock::time_point(std::chrono::seconds(1'800'000'000)));
    // Arming takes two commands in this order: stop the old timers, then start the new one.
    ASSERT_EQ(manager.ran.size(), 2u);
    // The star right after the prefix matches names with a suffix and also the bare prefix.
    EXPECT_EQ(manager.ran[0], (std::vector<std::string>{"systemctl", "--user", "stop",
                                                        timer.prefix() + "*.timer"}));
    const auto& run = manager.ran[1];
    ASSERT_EQ(run.size(), 10u);
    EXPECT_EQ(std::vector(run.begin(), run.begin() + 4),
              (std::vector<std::string>{"systemd-run", "--user", "--quiet", "--collect"}));
    EXPECT_TRUE(run[4].starts_with("--unit=" + timer.prefix() + "-")) << run[4];
    // 1,800,000,000 s is 20,833 days and 8 hours after the start of 1970, which is 08:00 UTC on 15
    // January 2027.
    const std::vector<std::string> rest{"--on-calendar=2027-01-15 08:00:00 UTC",
                                        "--timer-property=AccuracySec=1s",
                                        "--setenv=QUARTET_HOME=/home/u/q", "/opt/quartet",
                                        "--deliver-notifications"};
    EXPECT_EQ(std::vector(run.begin() + 5, run.end()), rest);
    manager.ran.clear();
    // With no due time only the stop command is issued, so no timer is left.
    timer.Arm(std::nullopt);
    EXPECT_EQ(manager.ran.size(), 1u);
    EXPECT_TRUE(manager.Timers().empty());
}

TEST(SystemdUserTimer, ARepeatingTimerFiresEveryIntervalAfterEachRunAndKindsKeepApart) {
    UserManager manager;
    services::SystemdUserTimer turns("/opt/quartet", "/home/u/q", manager.Runner(), "turns");
    services::SystemdUserTimer reminders("/opt/quartet", "/home/u/q", manager.Runner());
    EXPECT_TRUE(turns.prefix().starts_with("quartet-turns-")) << turns.prefix();
    EXPECT_TRUE(reminders.prefix().starts_with("quartet-notifications-")) << reminders.prefix();
    // The offsets are the lengths of quartet-turns- (14) and quartet-notifications- (22). What
    // follows must be equal, because both timers have the same data directory.
    EXPECT_EQ(turns.prefix().substr(14), reminders.prefix().substr(22)) << "one data directory";
    turns.ArmRepeating(std::chrono::minutes(5));
    reminders.Arm(WallClock::now() + std::chrono::hours(1));
    ASSERT_EQ(manager.ran.size(), 4u);
    // Five minutes are 300 s. The first setting counts from the timer's start, the second from the
    // end of the service's last run, so a long run is not overlapped.
    const std::vector<std::string> when{"--on-active=300s", "--on-unit-inactive=300s"};
    EXPECT_EQ(std::vector(manager.ran[1].begin() + 5, manager.ran[1].begin() + 7), when);
    // Each kind stops only units under its own prefix, so arming the reminders did not remove the
    // turns timer.
    EXPECT_EQ(manager.Timers().size(), 2u) << "re-arming one kind leaves the other";
}

TEST(SystemdUserTimer, TheRunATimerStartedCanArmTheNextOne) {
    using Arming = std::function<void(services::SystemdUserTimer&)>;
    // Both ways of arming go through the same steps below, each with a fresh manager.
    const std::vector<std::pair<const char*, Arming>> armings{
        {"at a due time", [](auto& t) { t.Arm(WallClock::now() + std::chrono::hours(1)); }},
        {"repeating", [](auto& t) { t.ArmRepeating(std::chrono::minutes(15)); }},
    };
    for (const auto& [what, arm] : armings) {
        SCOPED_TRACE(what);
        UserManager manager;
        // A timer of an older version, named without a suffix.
        manager.loaded.insert(
            services::SystemdUserTimer("/opt/quartet", "/home/u/q", manager.Runner()).prefix() +
            ".timer");
        services::SystemdUserTimer timer("/opt/quartet", "/home/u/q", manager.Runner());
        arm(timer);
        ASSERT_EQ(manager.Timers().size(), 1u) << "the older timer is replaced";
        const auto first = manager.Timers()[0];
        const auto running = manager.Fire();
        // The stop command removes the timer but not the running service, so reusing the unit name
        // would be refused. Each arming therefore needs a new name, which the check against first
        // confirms.
        arm(timer);  // from inside the service that fired
        EXPECT_EQ(manager.refused, 0);
        ASSERT_EQ(manager.Timers().size(), 1u);
        EXPECT_NE(manager.Timers()[0], first);
        EXPECT_TRUE(manager.loaded.contains(running)) << "the running delivery goes on";
        manager.Exit(running);
        // Arming once more after the service has ended must again leave exactly one timer.
        arm(timer);
        EXPECT_EQ(manager.refused, 0);
        EXPECT_EQ(manager.Timers().size(), 1u);
    }
}

// Needs no bus and no files. Until Initialize, CreateNotification gives nothing back.
TEST(InMemoryLocalNotifications, NothingBeforeInitializeAndDueOnesDelivered) {
    services::InMemoryLocalNotifications manager;
    EXPECT_FALSE(manager.CreateNotification());
    manager.Initialize({{"c", "n", "d"}});
    ASSERT_TRUE(manager.CreateNotification());
    const auto now = WallClock::now();
    manager.ScheduleNotification(Reminder(now + 1min));
    manager.ScheduleNotification(Reminder(now + 3 * 24h));
    // Two minutes on, the one-minute reminder is due and the three-day one is not, so one is
    // delivered and one is left to cancel.
    manager.DeliverDue(now + 2min);
    EXPECT_EQ(manager.delivered().size(), 1u);
    EXPECT_EQ(manager.Pending().size(), 1u);
    manager.CancelAllNotifications();
    EXPECT_TRUE(manager.Pending().empty());
}

}  // namespace
