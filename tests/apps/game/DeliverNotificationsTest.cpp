// From a start of the home scene to the desktop: the reminder is pending in the store, and
// `quartet --deliver-notifications` after its due time shows it on a private session bus.
// "It's your turn!" and "New challenge" while the game is not running: signed in, the game
// leaves the watch in its data directory; `quartet --deliver-notifications` then resumes the
// remembered session with a real quartet-server, reads the user's rooms and shows each
// notice once per turn or invitation (counting what the running game told of); the turn
// timer follows sign-in and sign-out, and slows down while no match waits.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <fstream>
#include <iterator>
#include <mutex>
#include <set>
#include <thread>

#include <nlohmann/json.hpp>

#include "DeviceServices.hpp"
#include "TurnWatch.hpp"
#include "base/DataDirectory.hpp"
#include "engine/Runtime.hpp"
#include "game/GameState.hpp"
#include "rules/GameData.hpp"
#include "game/online/RoomTurns.hpp"
#include "game/scenes/HomeScene.hpp"
#include "game/online/PushedRooms.hpp"
#include "protocol/Value.hpp"
#include "services/InMemoryBackend.hpp"
#include "services/InMemoryIdentity.hpp"
#include "services/OnlineServices.hpp"
#include "support/PrivateSessionBus.hpp"
#include "support/RoomLayout.hpp"
#include "support/ServerProcess.hpp"
#include "support/TiedChild.hpp"

namespace {

using protocol::Value;
using quartet::app::TurnCheck;
using Commands = std::vector<std::vector<std::string>>;

// Runs the game binary with `args` and only the environment given; its exit status.
int RunGame(const std::vector<std::string>& args, const std::vector<std::string>& env) {
    std::vector<std::string> argv{QUARTET_GAME_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    const pid_t pid = testsupport::SpawnTiedChild(argv, {}, &env);
    int status = 0;
    waitpid(pid, &status, 0);
    // A run ended by a signal has no exit status and gives -1, so a crash cannot pass for the 0
    // that the tests expect.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Goes through the store file twice: the scene writes the reminder, one run finds it not yet due,
// and after the due time is edited a second run shows it and removes it from the file.
TEST(DeliverNotifications, TheReminderOfAStartIsShownOnTheDesktopOnceDue) {
    testsupport::TempDir dir;
    testsupport::PrivateSessionBus bus(dir.Path());
    if (bus.address().empty()) GTEST_SKIP() << "dbus-daemon is not installed";
    testsupport::RecordingNotificationServer desktop(bus.address());
    ASSERT_TRUE(desktop.Ready());
    const auto home = dir.Path() / "home";
    std::filesystem::create_directories(home);
    {
        // The scope destroys the runtime and its services before the store is read and the game
        // binary is run on the same directory.
        engine::Runtime runtime;
        quartet::WorldServices services;
        services.notifications = quartet::app::MakeNotifications(home, false);
        game::online::UseServices(quartet::GameState::Of(runtime), services);
        runtime.RegisterScene("Home", quartet::BuildHomeScene);
        runtime.LoadSceneNow("Home");
    }
    const auto store = home / "notifications.json";
    auto json = nlohmann::json::parse(std::ifstream(store));
    ASSERT_EQ(json["pending"].size(), 1u);
    EXPECT_EQ(json["pending"][0]["title"], "Get back to the game!");

    ASSERT_EQ(RunGame({"--deliver-notifications"}, {"QUARTET_HOME=" + home.string(),
                                                    "DBUS_SESSION_BUS_ADDRESS=" + bus.address()}),
              0);
    EXPECT_TRUE(desktop.shown().empty()) << "not due for three days";

    // Instead of waiting, the test rewrites the due time to 1, far in the past, and leaves the
    // rest of the entry as the game wrote it.
    json["pending"][0]["deliverAt"] = 1;  // three days later
    // The temporary stream is flushed and closed at the end of this statement, so the run below
    // reads the complete file.
    std::ofstream(store) << json.dump();
    ASSERT_EQ(RunGame({"--deliver-notifications"}, {"QUARTET_HOME=" + home.string(),
                                                    "DBUS_SESSION_BUS_ADDRESS=" + bus.address()}),
              0);
    const auto shown = desktop.shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].summary, "Get back to the game!");
    EXPECT_EQ(shown[0].body, "Notification from my Game");
    // A shown reminder must leave the pending list, or the next run would show it again.
    EXPECT_TRUE(nlohmann::json::parse(std::ifstream(store))["pending"].empty());
}

// A player's own connection to the service, remembering its sign-in in `stateDir`.
struct Player {
    // The queue and the network status are declared before the services built with them, so they
    // are destroyed after them.
    engine::MainThreadQueue queue;
    engine::NetworkStatus network;
    services::OnlineServices online;
    std::string uid;

    // Returns only once signed in, so uid is set for every constructed Player; a failed or late
    // sign-in throws and fails the test at its cause.
    Player(unsigned short port, const std::filesystem::path& stateDir) {
        services::ConnectionOptions options;
        options.port = port;
        online = services::MakeRemoteServices(options, queue, network, stateDir);
        std::optional<services::Result<services::AuthUser>> got;
        online.auth->SignInAnonymously([&](auto r) { got = r; });
        Pump([&] { return got.has_value(); });
        if (!got || !got->Ok()) throw std::runtime_error("sign-in failed");
        uid = got->value.uid;
    }
    // Callbacks run inside Drain on the calling thread, so without pumping no answer would arrive.
    // It sleeps only when the queue was empty, and gives up after 10 s without saying so; callers
    // must check their condition again.
    void Pump(const std::function<bool()>& done) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done() && std::chrono::steady_clock::now() < until)
            if (queue.Drain() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Makes an asynchronous write synchronous: `write` gets a callback that stores the status, and
    // the queue is pumped until it is set.
    void Await(const std::function<void(services::DocumentDatabase::WriteCallback)>& write) {
        std::optional<services::Status> got;
        write([&](services::Status s) { got = s; });
        Pump([&] { return got.has_value(); });
        // Two layers are tested here: an empty `got` means no answer came in time, and a status
        // that holds an error means that the write was refused.
        if (!got || *got) throw std::runtime_error("write failed");
    }
    void Merge(const std::string& path, Value fields) {
        // Moving the fields out of the captured reference is fine because Await calls the function
        // once.
        Await([&](auto done) { online.database->Merge(path, std::move(fields), done); });
    }
};

// The turn timer of `home`, its commands recorded in `commands`.
services::SystemdUserTimer TurnTimer(const std::filesystem::path& home, Commands& commands) {
    // Returning true reports each command as successful without running it, so no real timer is
    // touched. `commands` is held by reference and must outlive the timer.
    return services::SystemdUserTimer(
        "/opt/quartet", home,
        [&commands](const auto& argv) {
            commands.push_back(argv);
            return true;
        },
        "turns");
}

TEST(TurnWatch, SigningInStartsTheWatchAndSigningOutEndsIt) {
    testsupport::TempDir dir;
    std::mutex mutex;  // the commands run on the watch's own thread
    Commands commands;
    // The commands once `count` have run (or after 10 s).
    auto ran = [&](std::size_t count) {
        // Waits for at least `count` commands, then returns a copy taken under the lock, so the
        // assertions do not race with the watch's thread. On a timeout it returns what there is,
        // and the size check after it fails instead of the test hanging.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < until) {
            {
                // The lock is released before the sleep; holding it would keep the recorder from
                // adding the command being waited for.
                std::lock_guard lock(mutex);
                if (commands.size() >= count) break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        std::lock_guard lock(mutex);
        return commands;
    };
    services::SystemdUserTimer timer(
        "/opt/quartet", dir.Path(),
        [&](const auto& argv) {
            std::lock_guard lock(mutex);
            commands.push_back(argv);
            return true;
        },
        "turns");
    engine::MainThreadQueue queue;
    auto auth = std::make_shared<services::InMemoryAuthService>(
        std::make_shared<services::InMemoryBackend>(), queue);
    const auto watchFile = dir.Path() / "turns.json";
    quartet::app::FollowSignIn(std::make_shared<quartet::app::TurnWatch>(dir.Path(), timer), auth,
                               "wss://quartet.example:8780", "/etc/quartet/ca.pem");
    // Following alone writes nothing: the watch file appears with the sign-in, not with the call
    // above.
    EXPECT_FALSE(std::filesystem::exists(watchFile));

    bool signedIn = false;
    auth->SignInAnonymously([&](auto) { signedIn = true; });
    while (!signedIn) queue.Drain();
    // Arming takes two commands, the second of which starts the timer; signing out adds a third,
    // so the counts below run on from 2 to 3.
    const auto armed = ran(2);
    ASSERT_EQ(armed.size(), 2u) << "the timer is armed";
    EXPECT_EQ(armed[1][0], "systemd-run");
    const auto watched = nlohmann::json::parse(std::ifstream(watchFile));
    EXPECT_EQ(watched["server"], "wss://quartet.example:8780");
    EXPECT_EQ(watched["caFile"], "/etc/quartet/ca.pem");

    auth->SignOut();
    queue.Drain();
    const auto stopped = ran(3);
    ASSERT_EQ(stopped.size(), 3u);
    EXPECT_EQ(stopped[2][2], "stop");
    EXPECT_FALSE(std::filesystem::exists(watchFile));

    // Works without a timer too: only the file is written, which is enough to see how a relative
    // certificate path is stored.
    quartet::app::TurnWatch(dir.Path(), std::nullopt).Start("ws://127.0.0.1:8780", "ca.pem");
    const std::filesystem::path caFile =
        nlohmann::json::parse(std::ifstream(watchFile))["caFile"].get<std::string>();
    EXPECT_TRUE(caFile.is_absolute()) << "the timer's run starts in another directory";
    EXPECT_EQ(caFile.filename(), "ca.pem");
}

// Sets up a real server, a private desktop bus and two signed-in players who share room1, the user
// as yellow and the friend as red. Tests change the room through Turn and Invite, then look either
// with Deliver, which runs the game binary as its own process, or with Check on a watch inside the
// test. Both read the same home directory, so what one has told counts for the other.
class TurnWatchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Skipping here also skips the test body, so no test meets the players while they are
        // still empty.
        if (bus.address().empty()) GTEST_SKIP() << "dbus-daemon is not installed";
        ASSERT_TRUE(desktop.Ready());
        std::filesystem::create_directories(home);
        // The user's sign-in is remembered in `home`, where the delivery run looks for it; the
        // directory therefore has to exist first.
        me.emplace(server.Port(), home);
        friendOf.emplace(server.Port(), "");
        const testsupport::Room room{"room1",
                                     {{"yellow", me->uid, "me"}, {"red", friendOf->uid, "friend"}}};
        me->Await([&](auto done) { testsupport::LayOut(*me->online.database, room, done); });
        // The room is also entered in the user's own list, here without the Challenge mark that
        // Invite sets, so it counts as a joined match and not as an invitation.
        me->Await([&](auto done) {
            me->online.database->Set("users/" + me->uid + "/myRooms/room1",
                                     {{"Timestamp", protocol::ServerTimestamp()}}, done);
        });
    }
    // The room after a turn has passed, `colour` on turn; `extra` tells snapshots apart.
    void Turn(const std::string& colour, const std::string& extra = "red") {
        // GameData is a string holding JSON, not a nested object. Turn("yellow", "green") stores
        // {"t":"yellow","nT":"green"}, which differs from the default {"t":"yellow","nT":"red"}
        // although the same player is on turn.
        me->Merge(
            "allPlayRooms/room1",
            {{"State", 1}, {"GameData", R"({"t":")" + colour + R"(","nT":")" + extra + R"("})"}});
    }
    // The friend makes `room` with the user seated and invites them to it.
    void Invite(const std::string& room) {
        // The seats are the reverse of room1: the friend is yellow and the user red. The room is
        // written before the list entry, so the entry does not name a room that is not there yet.
        const testsupport::Room seated{
            room, {{"yellow", friendOf->uid, "friend"}, {"red", me->uid, "me"}}};
        friendOf->Await(
            [&](auto done) { testsupport::LayOut(*friendOf->online.database, seated, done); });
        friendOf->Await([&](auto done) {
            friendOf->online.database->Set(
                "users/" + me->uid + "/myRooms/" + room,
                {{"Timestamp", protocol::ServerTimestamp()}, {"Challenge", true}}, done);
        });
    }
    // A TurnWatch whose timer commands are recorded.
    quartet::app::TurnWatch Watch() {
        // All watches of a test record into the same vector, so a test clears it before it counts
        // the commands of the next step.
        return quartet::app::TurnWatch(home, TurnTimer(home, commands));
    }
    std::string Url() const { return "ws://127.0.0.1:" + std::to_string(server.Port()); }
    int Deliver() {
        return RunGame({"--deliver-notifications"}, {"QUARTET_HOME=" + home.string(),
                                                     "DBUS_SESSION_BUS_ADDRESS=" + bus.address()});
    }
    std::size_t Shown() const { return desktop.shown().size(); }
    std::unique_ptr<services::DesktopNotifications> Notifications() {
        services::DesktopNotificationOptions options;
        options.directory = home;
        options.busAddress = bus.address();
        options.deliverInBackground = false;
        return std::make_unique<services::DesktopNotifications>(std::move(options));
    }

    // Members are built in this order and destroyed in reverse: the directory comes first because
    // the bus, the server and `home` lie in it, and the players come after the server so that they
    // disconnect before it stops.
    testsupport::TempDir dir;
    testsupport::PrivateSessionBus bus{dir.Path()};
    testsupport::RecordingNotificationServer desktop{bus.address()};
    testsupport::ServerProcess server{"sqlite:" + (dir.Path() / "db").string(),
                                      dir.Path() / "secret"};
    std::filesystem::path home = dir.Path() / "home";
    // Optional because they can only sign in during SetUp, once `home` exists.
    std::optional<Player> me, friendOf;
    Commands commands;
};

TEST_F(TurnWatchTest, TheDeliveryRunSaysItsYourTurnOncePerTurnOfTheUser) {
    // The temporary watch may go at once: what the delivery run needs is in turns.json.
    Watch().Start(Url(), "");
    Turn("red");
    ASSERT_EQ(Deliver(), 0);
    EXPECT_EQ(Shown(), 0u) << "the friend's turn";

    Turn("yellow");
    ASSERT_EQ(Deliver(), 0);
    ASSERT_EQ(Shown(), 1u);
    EXPECT_EQ(desktop.shown()[0].summary, "It's your turn!");
    EXPECT_EQ(desktop.shown()[0].body, "Your friend has played");
    ASSERT_EQ(Deliver(), 0);
    EXPECT_EQ(Shown(), 1u) << "the same turn is told once";

    // A run during the friend's turn shows nothing, and the changed snapshot after it makes the
    // next yellow one count as a new turn.
    Turn("red");
    ASSERT_EQ(Deliver(), 0);
    Turn("yellow", "green");
    ASSERT_EQ(Deliver(), 0);
    EXPECT_EQ(Shown(), 2u) << "the next turn of the user";

    std::ifstream session(home / "session.token");
    std::string token((std::istreambuf_iterator<char>(session)), std::istreambuf_iterator<char>());
    std::ifstream watch(home / "turns.json");
    std::string watched((std::istreambuf_iterator<char>(watch)), std::istreambuf_iterator<char>());
    EXPECT_FALSE(token.empty()) << "the remembered sign-in is kept";
    // The emptiness check above matters here: an empty token would be found at position 0 of any
    // text.
    EXPECT_EQ(watched.find(token), std::string::npos) << "no credential in the watch";
    struct stat info {};
    ASSERT_EQ(::stat((home / "turns.json").c_str(), &info), 0);
    // The mask drops the file type bits and leaves the permissions: read and write for the owner,
    // nothing for others.
    EXPECT_EQ(info.st_mode & 0777, 0600);
}

// Follows one watch through its timer speeds: 300 s after the start, unchanged while a match is
// unfinished, 900 s once none is left, 300 s again for an invitation, and stopped at the end.
TEST_F(TurnWatchTest, TheTimerRunsFromSignInToSignOutLessOftenWhileNoMatchWaits) {
    auto watch = Watch();
    watch.Start(Url(), "");
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[1][5], "--on-active=300s");
    EXPECT_TRUE(commands[1][4].starts_with("--unit=quartet-turns-"));
    commands.clear();

    Turn("yellow");
    auto notifications = Notifications();
    EXPECT_EQ(watch.Check(*notifications), TurnCheck::Looked);
    EXPECT_EQ(Shown(), 1u);
    EXPECT_TRUE(commands.empty()) << "a match is unfinished: the timer goes on as it is";
    {
        std::string error;
        // Holding the data directory's lock makes the test look like a running game to Check; the
        // end of the scope lets go of it.
        auto game = base::DataDirectoryLock::Acquire(home, error);
        ASSERT_TRUE(game) << error;
        // The new snapshot would be worth a notice, so the silence below comes from the lock and
        // not from the turn having been told already.
        Turn("yellow", "blue");
        EXPECT_EQ(watch.Check(*notifications), TurnCheck::GameRunning);
        EXPECT_EQ(Shown(), 1u) << "the running game tells of turns itself";
    }
    // State 2 ends the match, and with room1 the user's only room, nothing is left to wait for.
    me->Merge("allPlayRooms/room1", {{"State", 2}});
    EXPECT_EQ(watch.Check(*notifications), TurnCheck::Looked);
    ASSERT_EQ(commands.size(), 2u) << "no match left: the timer slows down";
    // A change of speed is a stop followed by a new start, hence two commands.
    EXPECT_EQ(commands[0][2], "stop");
    EXPECT_TRUE(commands[0][3].starts_with("quartet-turns-"));
    EXPECT_EQ(commands[1][5], "--on-active=900s");
    commands.clear();
    EXPECT_EQ(watch.Check(*notifications), TurnCheck::Looked);
    EXPECT_TRUE(commands.empty()) << "already slow";

    Invite("room2");
    EXPECT_EQ(watch.Check(*notifications), TurnCheck::Looked);
    ASSERT_EQ(commands.size(), 2u) << "an invitation waits: the timer speeds up again";
    EXPECT_EQ(commands[1][5], "--on-active=300s");

    commands.clear();
    watch.Stop();
    EXPECT_FALSE(std::filesystem::exists(home / "turns.json"));
    // Stopping takes a single command, as nothing is started after it.
    EXPECT_EQ(commands.size(), 1u);
    EXPECT_EQ(watch.Check(*notifications), TurnCheck::NotWatching);
}

TEST_F(TurnWatchTest, AnInvitationIsToldOnceWithTheWordsOfItsPushMessage) {
    Watch().Start(Url(), "");
    Invite("room2");
    ASSERT_EQ(Deliver(), 0);
    ASSERT_EQ(Shown(), 1u);
    EXPECT_EQ(desktop.shown()[0].summary, "New challenge");
    EXPECT_EQ(desktop.shown()[0].body, "A friend has invited you to a match");
    ASSERT_EQ(Deliver(), 0);
    EXPECT_EQ(Shown(), 1u) << "the same invitation is told once";

    Invite("room3");
    Turn("yellow");
    ASSERT_EQ(Deliver(), 0);
    // The count goes from 1 to 3 in one run: room2 stays silent, while room3 and the turn in room1
    // are told.
    ASSERT_EQ(Shown(), 3u) << "a new invitation and a new turn, each told";
    // A set, because the order of two notices shown by the same run is not part of what is tested.
    std::set<std::string> summaries{desktop.shown()[1].summary, desktop.shown()[2].summary};
    EXPECT_EQ(summaries, (std::set<std::string>{"New challenge", "It's your turn!"}));
}

TEST_F(TurnWatchTest, WhatTheRunningGameToldOfIsNotToldAgainOnceItCloses) {
    auto watch = Watch();
    watch.Start(Url(), "");
    // The friend's device wrote the snapshot; the running game named the turn from its own.
    Turn("yellow");
    std::string error;
    // The same t and nT values that Turn("yellow") stores, so both sides hold the same turn.
    auto held = quartet::GameData::FromJson(R"({"t":"yellow","nT":"red"})", error);
    ASSERT_TRUE(held) << error;
    // Set only on the running game's copy, not in the stored snapshot; the fingerprint still has
    // to match the one that the delivery run works out.
    held->thisUserColor = "yellow";
    watch.TurnTold("room1", game::online::TurnFingerprint(*held));
    Invite("room2");
    watch.InvitationTold("room2");
    // The delivery run is another process, so it can know of both notices only through what the
    // watch kept on disk.
    ASSERT_EQ(Deliver(), 0);
    EXPECT_EQ(Shown(), 0u);

    Turn("red");
    // No run looks between these two snapshots, so the nT value "green" alone sets this turn apart
    // from the one told above.
    Turn("yellow", "green");
    ASSERT_EQ(Deliver(), 0);
    ASSERT_EQ(Shown(), 1u) << "the next turn was not told of";
    EXPECT_EQ(desktop.shown()[0].summary, "It's your turn!");

    watch.Stop();
    // A late report from the game must not bring back the file that Stop removed.
    watch.TurnTold("room1", "0123456789abcdef");
    EXPECT_FALSE(std::filesystem::exists(home / "turns.json")) << "signed out: nothing is kept";
}

// Tells two failures apart: an unreachable service keeps the file and the timer for a later try,
// while a missing sign-in removes both.
TEST_F(TurnWatchTest, AForgottenSignInOrAnUnreachableServiceEndsOrKeepsTheWatch) {
    auto watch = Watch();
    auto notifications = Notifications();
    watch.Start("ws://127.0.0.1:1", "");
    commands.clear();
    Turn("yellow");
    EXPECT_EQ(watch.Check(*notifications, std::chrono::milliseconds(500)), TurnCheck::Unreachable);
    EXPECT_TRUE(commands.empty()) << "the next run tries again";
    EXPECT_TRUE(std::filesystem::exists(home / "turns.json"));

    // Starting again replaces the unreachable address; clearing drops the commands of this start,
    // so the count below is that of the check alone.
    watch.Start(Url(), "");
    commands.clear();
    // Removing the remembered session stands for a forgotten sign-in. The service is reachable now
    // and it is still yellow's turn, yet nothing may be shown.
    std::filesystem::remove(home / "session.token");
    EXPECT_EQ(watch.Check(*notifications), TurnCheck::NotWatching);
    EXPECT_FALSE(std::filesystem::exists(home / "turns.json"));
    EXPECT_EQ(commands.size(), 1u) << "signed out: the timer stops";
    EXPECT_EQ(Shown(), 0u);
}

}  // namespace
