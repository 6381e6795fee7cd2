// The reminder and turn notice of AppNotificationManager against the in-memory manager.
#include <gtest/gtest.h>

#include <regex>

#include "engine/Runtime.hpp"
#include "game/AppNotificationManager.hpp"
#include "services/InMemoryLocalNotifications.hpp"
#include "support/ErrorLog.hpp"

namespace {

using namespace std::chrono_literals;
using quartet::AppNotificationManager;
using services::WallClock;

// Loads a scene holding the notification component and inspects what its start, or a direct call,
// leaves in the in-memory manager. The manager belongs to the fixture and is handed over while the
// scene is built, so its queue survives a reload and shows whether reminders pile up. Times come
// from the real clock, while delivery happens only when a test passes a moment to `DeliverDue`, so
// nothing here has to wait.
struct ReminderTest : ::testing::Test {
    engine::Runtime rt;
    std::shared_ptr<services::InMemoryLocalNotifications> manager =
        std::make_shared<services::InMemoryLocalNotifications>();
    // Null until the first load, then replaced by each later one, so tests use it only after
    // loading the scene.
    AppNotificationManager* component = nullptr;

    ReminderTest() {
        rt.RegisterScene("Home", [this](engine::Runtime& r) {
            component = &r.CreateObject("Notifications").AddComponent<AppNotificationManager>();
            component->manager = manager;
        });
    }
};

TEST_F(ReminderTest, EachStartLeavesOneReminderThreeDaysAhead) {
    // The due time derives from a clock the test cannot stop, so it is bracketed: no earlier than
    // this moment plus 72 hours, no later than the moment of the check plus 72 hours.
    const auto before = WallClock::now();
    rt.LoadSceneNow("Home");
    rt.LoadSceneNow("Home");
    const auto pending = manager->Pending();
    ASSERT_EQ(pending.size(), 1u);
    const auto& n = pending[0].notification;
    EXPECT_EQ(n.Title, "Get back to the game!");
    EXPECT_EQ(n.Body, "Notification from my Game");
    EXPECT_EQ(n.Group, "notification_channel_id");
    EXPECT_FALSE(n.BadgeNumber);
    EXPECT_FALSE(pending[0].Reschedule);
    EXPECT_GE(n.DeliveryTime, before + 72h);
    EXPECT_LE(n.DeliveryTime, WallClock::now() + 72h);
    // Two starts, yet one channel: registering the same identifier again adds no second entry.
    ASSERT_EQ(manager->channels().size(), 1u);
    EXPECT_EQ(manager->channels()[0].Id, "notification_channel_id");
    EXPECT_EQ(manager->channels()[0].Name, "Get back to the game!");
    EXPECT_EQ(manager->channels()[0].Description, "Notification from my Game");
    // Pretends that two minutes have passed; the reminder is due in three days and has to stay
    // queued.
    manager->DeliverDue(WallClock::now() + 2min);
    EXPECT_TRUE(manager->delivered().empty()) << "no notice is sent a minute after a start";
}

TEST_F(ReminderTest, AnEmptyChannelFilesUnderTheGameChannelAndBadgesOnlyWhenGiven) {
    rt.LoadSceneNow("Home");
    const auto at = WallClock::now() + 1h;
    component->SendNotification("a", "b", at, std::nullopt, false, "", "", "");
    component->SendNotification("c", "d", at, 7, true, "other", "small", "large");
    auto pending = manager->Pending();
    // Two sent here plus the reminder from the start. The reminder was queued first but is due
    // last, so indexes 0 and 1 are the two notices due in an hour, in sending order.
    ASSERT_EQ(pending.size(), 3u);
    EXPECT_EQ(pending[0].notification.Group, "notification_channel_id");
    EXPECT_FALSE(pending[0].notification.BadgeNumber);
    EXPECT_EQ(pending[1].notification.Group, "other");
    EXPECT_EQ(pending[1].notification.BadgeNumber, 7);
    EXPECT_EQ(pending[1].notification.SmallIcon, "small");
    EXPECT_TRUE(pending[1].Reschedule);
}

TEST_F(ReminderTest, LogsTheIdentifierAndTimeOfWhatItQueued) {
    // Has to exist before the load, because the line is written during the start.
    testsupport::ErrorLog log(true);
    rt.LoadSceneNow("Home");
    const std::regex line(
        R"(Queued notification for unactivity with ID "\d+" at time \d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d)");
    // `regex_match` needs the whole line to fit, so extra text before or after it would fail the
    // count.
    EXPECT_EQ(std::count_if(log.lines.begin(), log.lines.end(),
                            [&](const std::string& l) { return std::regex_match(l, line); }),
              1);
}

TEST_F(ReminderTest, TheTurnNoticeGoesOutOnlyWhileTheWindowIsNotFocused) {
    rt.LoadSceneNow("Home");
    AppNotificationManager::NotifyTurn(rt, *manager);
    // Still only the reminder: the window has focus at this point, so the call added nothing.
    EXPECT_EQ(manager->Pending().size(), 1u);
    rt.screen().focused = false;
    AppNotificationManager::NotifyTurn(rt, *manager);
    // The turn notice is due at once and the reminder is not, so exactly one is delivered.
    manager->DeliverDue(WallClock::now());
    ASSERT_EQ(manager->delivered().size(), 1u);
    EXPECT_EQ(manager->delivered()[0].notification.Title, "It's your turn!");
    EXPECT_EQ(manager->delivered()[0].notification.Body, "Your friend has played");
}

TEST(Reminder, WithoutAManagerNothingIsScheduledAndNothingFails) {
    engine::Runtime rt;
    testsupport::ErrorLog log(true);
    rt.RegisterScene("Home", [](engine::Runtime& r) {
        r.CreateObject("Notifications").AddComponent<AppNotificationManager>();
    });
    rt.LoadSceneNow("Home");
    rt.Frame();
    // Pinned to one line in total, so any further logging during the load or the first frame
    // breaks this test.
    ASSERT_EQ(log.lines.size(), 1u);
}

}  // namespace
