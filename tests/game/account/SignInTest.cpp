// The sign-in scene against the in-memory services and a real quartet-server: both sign-ins,
// the user record they write, the log-in panel, sign-out and the push handlers.
#include <gtest/gtest.h>

#include <fstream>

#include "SignInKit.hpp"
#include "game/account/VersionController.hpp"
#include "game/home/Settings.hpp"
#include "protocol/Value.hpp"
#include "support/HiddenCharacters.hpp"

namespace {

using testsupport::kRightToLeftOverride;
using testsupport::kZeroWidthSpace;

using signin::Device;
using signin::LogLines;

// Drives whole sign-ins as a player would: a test opens the sign-in scene on a device, taps
// buttons or fills in the log-in panel, and then reads the scene name, the log lines and the user
// record. Service answers arrive while frames run, so checks that depend on one follow a RunUntil
// or RunFor. Accounts live in the service and outlast a device, which lets a second device or a
// second sign-in meet an existing record. These parameterised tests run on both services; later
// ones pick the service they need, and a table drives the failing operations.
class SignIn : public ::testing::TestWithParam<std::string> {
  protected:
    void SetUp() override {
        if (GetParam() == "memory")
            service = std::make_unique<signin::MemoryService>();
        else
            service = std::make_unique<signin::ServerService>();
        // The service has to exist first, because it makes the device. The state directory matters
        // to the real service only; the in-memory one ignores it.
        device = service->NewDevice(state.Path());
    }
    // Members are destroyed in reverse order, so the device goes before the directory and the
    // service it uses.
    std::unique_ptr<signin::Service> service;
    testsupport::TempDir state;
    std::unique_ptr<Device> device;
};

TEST_P(SignIn, AnAnonymousSignInWritesCreatedOnAndLastActiveAndGoesHome) {
    LogLines log;
    ASSERT_TRUE(device->OpenIntro());
    EXPECT_FALSE(device->rt.Find("Spinner")) << "the busy indicator hides once input is enabled";
    device->rt.Tap("AnonymousBtn");
    ASSERT_TRUE(device->RunUntil([&] { return device->AtHome(); }));
    ASSERT_TRUE(device->game().authentication.user);
    // Record asks the service's database for "users/" plus the user's id and runs frames until the
    // answer comes, so it shows what was stored and not what the game remembers.
    const protocol::Value record = device->Record();
    EXPECT_TRUE(protocol::IsTimestamp(record["CreatedOn"]));
    EXPECT_TRUE(protocol::IsTimestamp(record["LastActive"]));
    EXPECT_FALSE(record.contains("Name")) << "an anonymous user has no name";
    EXPECT_TRUE(log.Has("Sign-in completed"));
    EXPECT_TRUE(log.Has("AuthStateChanged"));
    EXPECT_FALSE(log.Has("Updating login time..")) << "the sign-in writes the record itself";
    EXPECT_NE(device->rt.Find("SignOutBtn"), nullptr) << "the home screen offers to sign out";
}

TEST_P(SignIn, TwoTapsOnPlayAsAGuestMakeOneAccountWrittenOnceAndOneHomeScreen) {
    int homeScreens = 0;
    // This registration takes the place of the one Device made, so each build of the home scene is
    // counted and still produces the real scene.
    device->rt.RegisterScene("Home", [&](engine::Runtime& rt) {
        ++homeScreens;
        quartet::BuildHomeScene(rt);
    });
    // Every write of a user record, as the in-memory service sees it.
    int recordWrites = -1;  // the first delivery is the listener's start
    // The cast gives null for the real server. The listener is then 0 and the number of writes is
    // not checked; the counts of accounts, records and home screens hold for both services.
    auto* memory = dynamic_cast<signin::MemoryService*>(service.get());
    const auto listener =
        memory ? memory->backend->Listen(*protocol::Path::Parse("users"),
                                         [&](const protocol::Value&) { ++recordWrites; })
               : 0;
    LogLines log;
    ASSERT_TRUE(device->OpenIntro());
    // The first tap starts a sign-in, the second comes one frame later while it may still be
    // running, and the direct call after that goes past the button and its interactable flag.
    device->rt.Tap("AnonymousBtn");
    device->rt.Frame();
    device->rt.Tap("AnonymousBtn");
    device->Auth().OnSigninAnonymous();  // the handler itself refuses a second sign-in too
    ASSERT_TRUE(device->RunUntil([&] { return device->AtHome(); }));
    // Late writes and late scene loads have time to come.
    device->RunFor(std::chrono::milliseconds(300));
    EXPECT_EQ(log.Count("Sign-in completed"), 1) << "one account";
    EXPECT_EQ(homeScreens, 1);
    // The optional tells "no answer yet" from an answer of zero users, so the wait below ends on
    // any reply.
    std::optional<std::size_t> users;
    device->game().services.database->GetCollection(
        "users", [&](auto r) { users = r.value.documents.size(); });
    ASSERT_TRUE(device->RunUntil([&] { return users.has_value(); }));
    EXPECT_EQ(users, 1u) << "one user record";
    if (memory) {
        memory->backend->Unlisten(listener);
        EXPECT_EQ(recordWrites, 1) << "the record is written once";
    }
}

TEST_P(SignIn, ASocialSignUpWritesTheWholeRecordAndALaterLogInOnlyLastActive) {
    LogLines log;
    ASSERT_TRUE(device->OpenIntro());
    device->rt.Tap("FacebookBtn");
    ASSERT_NE(device->Panel(), nullptr);
    EXPECT_EQ(device->rt.time().timeScale, 0) << "the kit's screens hide the game";
    // A third argument makes Enter switch the panel to signing up if it is not there yet; without
    // a name, as in the later log-in, it switches back to logging in.
    device->Enter("ann", "correct horse", "Ann Lee");
    ASSERT_TRUE(device->RunUntil([&] { return device->AtHome(); }));
    EXPECT_EQ(device->rt.time().timeScale, 1);
    // The login-time write may lead home before the full record is written.
    ASSERT_TRUE(device->RunUntil([&] { return device->Record().contains("Name"); }));
    const protocol::Value first = device->Record();
    EXPECT_EQ(first["Name"], "Ann Lee");
    EXPECT_EQ(first["NameKey"], "ann lee") << "kept by the service for the friend search";
    EXPECT_EQ(first["Handle"], "ann") << "kept by the service from the account";
    EXPECT_TRUE(first["FacebookId"].is_string());
    EXPECT_TRUE(protocol::IsTimestamp(first["CreatedOn"]));
    EXPECT_TRUE(log.Has("Supposed To create FBAccount"));
    EXPECT_FALSE(log.Mentions("correct horse")) << "a password is never logged";
    EXPECT_EQ(device->game().authentication.FacebookId, first["FacebookId"].get<std::string>());
    // The picture arrives on its own, possibly after the home scene shows, so it needs a wait of
    // its own.
    ASSERT_TRUE(device->RunUntil([&] { return device->game().userData.photo != nullptr; }));
    EXPECT_TRUE(device->game().userData.photo->starts_with("\x89PNG")) << "the own picture";

    device->rt.Tap("SignOutBtn");
    ASSERT_TRUE(device->AwaitIntro());
    EXPECT_FALSE(device->game().authentication.user);
    device->rt.Tap("FacebookBtn");
    device->Enter("ann", "correct horse");
    ASSERT_TRUE(device->RunUntil([&] { return device->AtHome(); }));
    EXPECT_TRUE(log.Has("public_profile") && log.Has("email")) << "the granted permissions";
    EXPECT_FALSE(log.Mentions("correct horse"));
    // A full record written late would still change CreatedOn after the home scene appears. The
    // short run lets such a write land before the two records are compared.
    device->RunFor(std::chrono::milliseconds(50));
    const protocol::Value second = device->Record();
    EXPECT_EQ(second["CreatedOn"], first["CreatedOn"]) << "an existing record is not rewritten";
    EXPECT_EQ(second["Name"], "Ann Lee");
}

TEST_P(SignIn, AWrongPasswordSaysSoAndKeepsThePlayerInThePanel) {
    ASSERT_TRUE(device->OpenIntro());
    device->rt.Tap("FacebookBtn");
    device->Enter("bobby", "right one", "Bo");
    ASSERT_TRUE(device->RunUntil([&] { return device->Record().contains("Name"); }));
    device->rt.Tap("SignOutBtn");
    ASSERT_TRUE(device->AwaitIntro());

    device->rt.Tap("FacebookBtn");
    device->Enter("bobby", "wrong one");
    // The panel is held by a Ref because it could be destroyed while frames run. The wait then
    // ends on an empty Ref instead of reading a dead object, and the ASSERT after it reports the
    // loss.
    engine::Ref<quartet::SocialLoginPanel> panel = device->Panel();
    ASSERT_TRUE(
        device->RunUntil([&] { return !panel || panel->message->text != "Logging in..."; }));
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->message->text, "Wrong handle or password");
    EXPECT_TRUE(panel->object().activeSelf());
    EXPECT_EQ(device->rt.sceneName(), "Intro");
    EXPECT_EQ(device->rt.time().timeScale, 0);
    // The panel is still open, so the second try needs no new tap on FacebookBtn.
    device->Enter("bobby", "right one");
    EXPECT_TRUE(device->RunUntil([&] { return device->AtHome(); }));
}

TEST_P(SignIn, ANameWithInvisibleCharactersIsRefusedInThePanelBeforeItIsSent) {
    ASSERT_TRUE(device->OpenIntro());
    device->rt.Tap("FacebookBtn");
    // The three names cover a zero-width character in the middle, a direction override at the
    // start and an escape control character. The message is read right after Enter, without
    // running a frame, so the refusal has to come from the panel itself.
    for (const std::string& name :
         {"Bo" + kZeroWidthSpace + "b", kRightToLeftOverride + "boB", std::string("Bob\x1b[0m")}) {
        SCOPED_TRACE(name);
        device->Enter("posing", "right one", name);
        engine::Ref<quartet::SocialLoginPanel> panel = device->Panel();
        ASSERT_TRUE(panel);
        EXPECT_EQ(panel->message->text,
                  "a name may not hold control, zero-width or text-direction characters");
        EXPECT_TRUE(panel->submitButton->interactable) << "nothing was sent";
    }
    // The same handle then works with a plain name, and the panel recovers from the refusals
    // without being reopened.
    device->Enter("posing", "right one", "Bob");
    EXPECT_TRUE(device->RunUntil([&] { return device->AtHome(); }));
}

TEST_P(SignIn, CancellingTheLogInSignsOutAndReloadsTheSignInScene) {
    LogLines log;
    ASSERT_TRUE(device->OpenIntro());
    device->rt.Tap("FacebookBtn");
    device->rt.Tap("CancelBtn");
    EXPECT_TRUE(log.Has("User cancelled login"));
    // The scene that was cancelled is also "Intro", so its name alone would not show that the
    // player can sign in again; the wait is for usable buttons.
    ASSERT_TRUE(device->RunUntil([&] { return device->ButtonsReady(); }));
    EXPECT_EQ(device->rt.sceneName(), "Intro");
    EXPECT_FALSE(device->game().authentication.user);
    EXPECT_EQ(device->rt.time().timeScale, 1);
}

TEST_P(SignIn, TheSettingsWindowSignsOutToTheSignInScene) {
    ASSERT_TRUE(device->OpenIntro());
    device->rt.Tap("AnonymousBtn");
    ASSERT_TRUE(device->RunUntil([&] { return device->AtHome(); }));
    device->rt.Frame();
    device->rt.Tap("SettingsBtn");
    device->rt.Advance(0.3);
    ASSERT_NE(device->rt.Tap("LogoutBtn"), nullptr);
    ASSERT_TRUE(device->RunUntil([&] { return device->ButtonsReady(); }));
    EXPECT_EQ(device->rt.sceneName(), "Intro");
    // The signed-in user is held twice, in the game's authentication state and in the auth
    // service. Signing out must clear both.
    EXPECT_FALSE(device->game().authentication.user);
    EXPECT_FALSE(device->game().services.auth->CurrentUser());
}

TEST_P(SignIn, APushMessageInTheSignInSceneOpensNoRoomByItself) {
    ASSERT_TRUE(device->OpenIntro());
    services::PushMessage message;
    message.title = "Your turn";
    message.data = {{"a", "room-1"}, {"b", "room-2"}};
    // The handler is called directly, so no push delivery is involved. What counts is that the
    // setting "playRoom" stays unset although the message carries data.
    device->Auth().OnMessageReceived(message);
    EXPECT_FALSE(device->rt.settings().HasKey("playRoom")) << "a room opens when chosen";
}

TEST_P(SignIn, ATokenBeforeAnybodySignedInChangesNothing) {
    ASSERT_TRUE(device->OpenIntro());
    device->Auth().OnTokenReceived("token-1");
    // A write or scene change set off by the token would come later, so some frames run before the
    // checks.
    device->RunFor(std::chrono::milliseconds(50));
    EXPECT_EQ(device->rt.sceneName(), "Intro");
    EXPECT_FALSE(device->game().authentication.user);
}

// The parameter also becomes the test's name suffix, so a new value must be unique and made of
// characters GoogleTest accepts in names.
INSTANTIATE_TEST_SUITE_P(Services, SignIn, ::testing::Values("memory", "server"),
                         [](const auto& info) { return info.param; });

TEST(SignInScene, OnlineTheLoadingObjectStartsTheServicesAndTheSceneWaitsForASignIn) {
    signin::MemoryService service;
    auto device = service.NewDevice();
    ASSERT_TRUE(device->OpenIntro()) << "the buttons come with the started services";
    device->rt.Tap("Emblem");  // online the sign-in leads on: a tap skips nothing
    // Twelve seconds of game time show that no timer leads on to the home scene either.
    device->rt.Advance(12);
    EXPECT_EQ(device->rt.sceneName(), "Intro");
}

TEST(SignInFaults, AFailedAnonymousSignInWritesNothingAndLetsThePlayerTryAgain) {
    signin::MemoryService service;
    auto device = service.NewDevice();
    ASSERT_TRUE(device->OpenIntro());
    LogLines log;
    // The backend goes offline only after the buttons are ready, so the services have started
    // normally and the sign-in alone meets the failure.
    service.backend->SetOffline(true);
    device->rt.Tap("AnonymousBtn");
    ASSERT_TRUE(device->RunUntil([&] { return log.Has("Sign-in encounted an error."); }));
    device->rt.Frame();
    EXPECT_TRUE(device->ButtonsReady()) << "the buttons take taps again";
    EXPECT_EQ(device->rt.sceneName(), "Intro");
    service.backend->SetOffline(false);
    device->rt.Tap("AnonymousBtn");
    EXPECT_TRUE(device->RunUntil([&] { return device->AtHome(); }));
}

TEST(SignInFaults, AnUnavailableServiceIsLoggedAndTheVersionCheckSkipped) {
    signin::MemoryService service;
    // Here the backend is offline before the device exists, so the start of the services fails.
    // NewDevice still marks the network as reachable, which makes this a different case from a
    // device that knows it is offline.
    service.backend->SetOffline(true);
    auto device = service.NewDevice();
    LogLines log;
    device->rt.LoadSceneNow("Intro");
    device->RunFor(std::chrono::milliseconds(50));
    EXPECT_TRUE(log.Has("Could not set up the hosted services: Unavailable"));
    EXPECT_FALSE(log.Has("Checking version..."));
    EXPECT_EQ(device->rt.sceneName(), "Intro") << "the scene waits for a sign-in";
}

TEST(SignInServer, ARememberedSignInPassesTheSceneWithoutATap) {
    signin::ServerService service;
    testsupport::TempDir state;
    std::string uid;
    {
        // The first device is destroyed at the end of this block, before the next one opens the
        // same state directory, like one run of the game after another.
        auto first = service.NewDevice(state.Path());
        ASSERT_TRUE(first->OpenIntro());
        first->rt.Tap("AnonymousBtn");
        ASSERT_TRUE(first->RunUntil([&] { return first->AtHome(); }));
        uid = first->game().authentication.user->uid;
    }
    auto again = service.NewDevice(state.Path());
    int homeScreens = 0;
    again->rt.RegisterScene("Home", [&](engine::Runtime& rt) {
        ++homeScreens;
        quartet::BuildHomeScene(rt);
    });
    LogLines log;
    // OpenIntro would wait for the buttons, but a remembered sign-in may leave the scene before
    // they are ever ready, so the scene is loaded directly.
    again->rt.LoadSceneNow("Intro");
    ASSERT_TRUE(again->RunUntil([&] { return again->AtHome(); }));
    EXPECT_EQ(again->game().authentication.user->uid, uid);
    EXPECT_FALSE(log.Has("Sign-in completed")) << "nobody tapped";
    // The push token comes with the sign-in and is saved, but the home screen stays the one
    // the player already sees.
    ASSERT_TRUE(again->RunUntil([&] { return again->Record().contains("NotificationToken"); }));
    again->RunFor(std::chrono::milliseconds(200));
    EXPECT_EQ(homeScreens, 1);
    // Count compares whole lines, so the space at the end of the text is part of the match.
    EXPECT_EQ(log.Count("LastActive On set and supposed to go home "), 1);
}

TEST(SignInServer, ADamagedOrRevokedStoredSignInLeadsToTheButtonsNotACrash) {
    signin::ServerService service;
    testsupport::TempDir state;
    {
        auto first = service.NewDevice(state.Path());
        ASSERT_TRUE(first->OpenIntro());
        first->rt.Tap("FacebookBtn");
        first->Enter("cyril", "first pass", "Cy");
        ASSERT_TRUE(first->RunUntil([&] { return first->AtHome(); }));
    }
    {
        // Another device changes the password: every earlier token stops working.
        auto other = service.NewDevice();
        std::optional<bool> changed;
        other->game().services.social->ChangePassword(
            "cyril", "first pass", "second pass",
            [&](services::Result<services::AccessToken> r) { changed = r.Ok(); });
        ASSERT_TRUE(other->RunUntil([&] { return changed.has_value(); }));
        ASSERT_TRUE(*changed);
    }
    auto revoked = service.NewDevice(state.Path());
    ASSERT_TRUE(revoked->OpenIntro());
    // The buttons alone do not settle it: a sign-in with the old token could still complete later,
    // so the scene and the user are checked after a pause.
    revoked->RunFor(std::chrono::milliseconds(300));
    EXPECT_EQ(revoked->rt.sceneName(), "Intro");
    EXPECT_FALSE(revoked->game().authentication.user);
    // The device is closed before its files are overwritten, so it cannot go on using or rewriting
    // them.
    revoked.reset();

    // The test overwrites whatever files the directory holds, so it does not depend on how the
    // stored sign-in is named.
    for (const auto& entry : std::filesystem::directory_iterator(state.Path()))
        std::ofstream(entry.path()) << "\x01not a token";
    auto damaged = service.NewDevice(state.Path());
    ASSERT_TRUE(damaged->OpenIntro());
    EXPECT_FALSE(damaged->game().authentication.user);
    damaged->rt.Tap("AnonymousBtn");
    EXPECT_TRUE(damaged->RunUntil([&] { return damaged->AtHome(); }));
}

TEST(SignInServer, ReachabilityFollowsTheServerAwayAndBackWithTheUserStillSignedIn) {
    signin::ServerService service;
    auto device = service.NewDevice();
    ASSERT_TRUE(device->OpenIntro());
    device->rt.Tap("AnonymousBtn");
    ASSERT_TRUE(device->RunUntil([&] { return device->AtHome(); }));
    const auto user = device->game().services.auth->CurrentUser();
    service.Stop();
    // RunUntil waits up to ten seconds by default, which leaves room for the five seconds of
    // offlineGrace that ServerService sets. A shorter timeout here could give up too early.
    EXPECT_TRUE(device->RunUntil([&] { return !device->rt.network().Reachable(); }));
    // The restart keeps the port, the database and the secret, so the device can reconnect to the
    // same address and its user is still known.
    service.Restart();
    EXPECT_TRUE(device->RunUntil([&] { return device->rt.network().Reachable(); }));
    EXPECT_EQ(device->game().services.auth->CurrentUser(), user);
    EXPECT_EQ(device->rt.sceneName(), "Home");
}

}  // namespace

namespace {

TEST(VersionGate, TheCheckReadsTheVersionAndANewerOneIsToldOncePerRun) {
    signin::MemoryService service;
    auto device = service.NewDevice();
    std::optional<bool> written;
    // The version has to be stored before the sign-in scene opens, because the check reads it from
    // there. Code 5 must count as newer than the running game for the message to appear.
    device->game().services.database->Set("app/version",
                                          protocol::Value{{"Name", "2.0"}, {"Code", 5}},
                                          [&](services::Status s) { written = !s; });
    ASSERT_TRUE(device->RunUntil([&] { return written.has_value(); }));
    LogLines log;
    ASSERT_TRUE(device->OpenIntro());
    ASSERT_TRUE(device->RunUntil([&] { return device->game().versionController.checkComplete; }));
    EXPECT_TRUE(log.Has("Checking version...") && log.Has("Finished version check"));
    EXPECT_EQ(device->game().versionController.stored->Name, "2.0");
    device->rt.Tap("AnonymousBtn");
    ASSERT_TRUE(device->RunUntil([&] { return device->AtHome(); }));
    device->rt.Frame();
    // The toast is looked up anew on each call, since loading the home scene again replaces its
    // objects and an earlier pointer would dangle.
    auto toast = [&] {
        return device->rt.Find("Toast")->GetChild(0).GetComponent<engine::Text>()->text;
    };
    EXPECT_EQ(toast(), "A newer version (2.0) is available");
    // The same runtime goes on, so the game state remembers that the message was shown. A new
    // device would start without that memory.
    device->rt.LoadScene("Home");
    device->rt.Frame();
    device->rt.Frame();
    EXPECT_NE(toast(), "A newer version (2.0) is available") << "once per run";
}

TEST(VersionGate, OfflineNothingIsReadAndTheCheckStillCountsAsRun) {
    signin::MemoryService service;
    auto device = service.NewDevice();
    // NewDevice sets the network to reachable, so this has to come after it.
    device->rt.network().SetReachable(false);
    LogLines log;
    device->rt.LoadSceneNow("Intro");
    // CheckVersion is called directly and the result is read without running a frame: offline, the
    // check has to finish within the call.
    device->rt.Find("Canvas")->GetComponent<quartet::VersionController>()->CheckVersion();
    EXPECT_TRUE(device->game().versionController.checkComplete);
    EXPECT_FALSE(log.Has("Checking version..."));
}

}  // namespace

namespace {

using services::InMemoryOperation;

// One service operation failing while a player who signed up earlier signs in again on a
// new device, or a new player signs in anonymously.
struct Fault {
    const char* name;
    InMemoryOperation failing;
    // True for the returning player with the social account made in SetUp, false for a new
    // anonymous one.
    bool social;
    std::string logged;  // what a line the failure writes holds
    bool reachesHome;    // else the sign-in buttons again, nobody signed in
    // Kept means the same value as before the fault, Renewed a different one because the record
    // was written afresh, and Missing a record without the field.
    enum { Kept, Renewed, Missing } createdOn;
};

// SetUp creates the account while every operation works. The device used for that is gone
// afterwards, but the account and its record stay in the backend for the test's own device.
class SignInFault : public ::testing::TestWithParam<Fault> {
  protected:
    static constexpr const char* kPassword = "pass word 1";
    void SetUp() override {
        auto first = service.NewDevice();
        ASSERT_TRUE(first->OpenIntro());
        first->rt.Tap("FacebookBtn");
        first->Enter("ann", kPassword, "Ann Lee");
        // CreatedOn is noted only once the full record is there, since the name is the sign that
        // it has been written.
        ASSERT_TRUE(first->RunUntil([&] { return first->Record().contains("Name"); }));
        uid = first->game().authentication.user->uid;
        createdOn = first->Record()["CreatedOn"];
    }
    void SignIn(Device& device) {
        if (!GetParam().social) return void(device.rt.Tap("AnonymousBtn"));
        device.rt.Tap("FacebookBtn");
        device.Enter("ann", kPassword);
    }
    signin::MemoryService service;
    std::string uid;
    protocol::Value createdOn;
};

TEST_P(SignInFault, EndsAsTheTableSaysAndThePlayerCanTryAgain) {
    const Fault& fault = GetParam();
    // The fault is set before the device exists, so operations that run while the scene starts,
    // such as SocialInit, fail as well.
    service.backend->SetFailing(fault.failing, true);
    LogLines log;
    auto device = service.NewDevice();
    ASSERT_TRUE(device->OpenIntro());
    SignIn(*device);
    ASSERT_TRUE(device->RunUntil([&] { return log.Mentions(fault.logged); })) << fault.logged;
    if (fault.reachesHome) {
        ASSERT_TRUE(device->RunUntil([&] { return device->AtHome(); }));
    } else {
        ASSERT_TRUE(device->AwaitIntro());
        EXPECT_FALSE(device->game().authentication.user);
        EXPECT_FALSE(device->game().authentication.FacebookId);
        EXPECT_EQ(device->rt.time().timeScale, 1) << "the kit's screens are gone";
    }
    // The fault stays on for a moment so that late operations of this sign-in meet it too. It must
    // be lifted before the record is read below, or the DocumentRead row could not read anything.
    device->RunFor(std::chrono::milliseconds(50));
    service.backend->SetFailing(fault.failing, false);

    const auto& user = device->game().authentication.user;
    // A social row looks at the account from SetUp, whose id is known even when the sign-in
    // failed. The anonymous row looks at the new user it has just created.
    const protocol::Value record = device->RecordOf(fault.social || !user ? uid : user->uid);
    switch (fault.createdOn) {
        case Fault::Kept:
            EXPECT_EQ(record["CreatedOn"], createdOn);
            break;
        // A failed read counts as "no record", so the game writes a full one with a new time. A
        // failed write instead leaves the old time in place, or no time at all for a new anonymous
        // user.
        case Fault::Renewed:
            EXPECT_NE(record["CreatedOn"], createdOn);
            break;
        case Fault::Missing:
            EXPECT_FALSE(record.contains("CreatedOn"));
            break;
    }
    if (fault.social) {
        EXPECT_EQ(record["Name"], "Ann Lee") << "the full record stays or is made";
    }

    // A row that reached home has to sign out first; one that did not is already back at the
    // buttons.
    if (device->AtHome()) {
        device->rt.Tap("SignOutBtn");
        ASSERT_TRUE(device->AwaitIntro());
    }
    SignIn(*device);
    ASSERT_TRUE(device->RunUntil([&] { return device->AtHome(); }));
    // With the fault lifted, LastActive must be written again, which also covers the new account
    // that the second anonymous sign-in makes.
    EXPECT_TRUE(device->RunUntil([&] { return device->Record().contains("LastActive"); }));
}

// The logged text is matched as part of a line, so "WriteData users/" fits whatever user id
// follows. Only the refused credential keeps the player from home; the other failures are logged
// and the sign-in goes on.
INSTANTIATE_TEST_SUITE_P(
    Table, SignInFault,
    ::testing::Values(
        Fault{"KitInitialisation", InMemoryOperation::SocialInit, true,
              "Failed to initialize the social network kit", true, Fault::Kept},
        Fault{"CredentialSignIn", InMemoryOperation::SocialTokenSignIn, true,
              "SignInWithCredentialAsync encountered an error: the service cannot be reached",
              false, Fault::Kept},
        Fault{"RecordReadCountsAsMissing", InMemoryOperation::DocumentRead, true, "excxeption!!!!",
              true, Fault::Renewed},
        Fault{"SocialRecordWrite", InMemoryOperation::DocumentWrite, true, "WriteData users/", true,
              Fault::Kept},
        Fault{"AnonymousRecordWrite", InMemoryOperation::DocumentWrite, false, "WriteData users/",
              true, Fault::Missing}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
