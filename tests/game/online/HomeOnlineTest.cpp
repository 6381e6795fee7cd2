// The home screen online against a real quartet-server: two devices meet in one random room,
// an invited friend's card says "New Challenge" and opens the room, and online play needs
// 50 coins. Each device is a world of its own.
#include <gtest/gtest.h>

#include <set>

#include "OnlineDevices.hpp"
#include "engine/Graphics.hpp"
#include "engine/Log.hpp"
#include "engine/Widgets.hpp"
#include "game/account/Authentication.hpp"
#include "game/home/ActiveGameCard.hpp"
#include "game/home/HomeController.hpp"
#include "game/home/NeumorphText.hpp"
#include "game/online/Friends.hpp"
#include "game/online/PushedRooms.hpp"
#include "game/online/RoomEnd.hpp"
#include "game/online/RoomTurns.hpp"
#include "game/online/Rooms.hpp"
#include "game/scenes/HomeScene.hpp"
#include "protocol/Push.hpp"
#include "rules/GameData.hpp"
#include "services/InMemoryLocalNotifications.hpp"
#include "support/ErrorLog.hpp"

namespace {

using onlinetest::Device;
using quartet::GameSetting;

// Several game worlds play against one real service and meet only through the rooms, records and
// pushes it holds. A Home loads the real home screen but a stub match scene that counts its loads,
// so a rising matchScenes means that a match was opened. Tests act through the home controller or
// by tapping cards, then run frames until the expected state appears, because the answers arrive
// asynchronously. Where one player must find what another made, the first step is waited for
// before the second begins.
struct Home {
    std::unique_ptr<Device> device;
    int matchScenes = 0;
    int homeScreens = 0;

    explicit Home(onlinetest::Service& service) : device(service.NewDevice()) {
        auto& rt = device->rt;
        // Both scene builders hold `this`, so a Home must stay at the address where it was built
        // for as long as its runtime lives.
        rt.RegisterScene("Home", [this](engine::Runtime& r) {
            ++homeScreens;
            quartet::BuildHomeScene(r);
        });
        // No match runs behind this scene. What a match would write to its room, a test has to
        // write itself.
        rt.RegisterScene("GameScene", [this](engine::Runtime& r) {
            ++matchScenes;
            r.CreateObject("GameComponents");
        });
        // Enough for the 50 coins that online play asks for, so only the coin test has to set its
        // own amount.
        device->game().storeController.coins = 100;
        // The home screen is built only after this wait, so that its first online reads do not
        // meet a network that is still down.
        device->RunUntil([&] { return rt.network().Reachable(); });
        rt.LoadSceneNow("Home");
        rt.Frame();
    }
    quartet::HomeController& controller() {
        return *device->rt.Find("Canvas")->GetComponent<quartet::HomeController>();
    }
    /// Runs frames until `done` holds (at most 20 s of wall time).
    bool RunUntil(const std::function<bool()>& done) {
        // A frame runs before each check, so the condition sees the cards and scenes as that frame
        // left them.
        return device->RunUntil([&] {
            device->rt.Frame();
            return done();
        });
    }
    // Cards without a room id are passed over. The result is null in the match scene, which has no
    // Content, and until the first online card is built.
    quartet::ActiveGameCard* OnlineCard() {
        engine::Object* content = device->rt.Find("Content");
        if (!content) return nullptr;
        for (auto& child : content->children())
            if (auto* card = child->GetComponent<quartet::ActiveGameCard>(); card && card->roomId)
                return card;
        return nullptr;
    }
    /// The online card once it follows its room; none if it never does.
    quartet::ActiveGameCard* ListeningCard() {
        // The card is looked up again on each pass, because the list may not have built it yet or
        // may have built another since. The check at the end turns a timeout into null.
        quartet::ActiveGameCard* card = nullptr;
        RunUntil([&] {
            card = OnlineCard();
            return card && card->listening;
        });
        return card && card->listening ? card : nullptr;
    }
    std::string Uid() { return device->game().authentication.user->uid; }
    // Gives an empty string while no toast is up, so callers can compare without a check of their
    // own.
    std::string ToastText() {
        engine::Object* toast = device->rt.Find("Toast");
        auto* text = toast ? toast->GetChild(0).GetComponent<engine::Text>() : nullptr;
        return text ? text->text : "";
    }
    // Also false when there is no play button, as in the match scene.
    bool PlayButtonWorks() {
        engine::Object* play = device->rt.Find("PlayBtn");
        auto* button = play ? play->GetComponent<engine::Button>() : nullptr;
        return button && button->interactable;
    }
    /// Opens the friends window unless it is open, ticks `friends` and taps play.
    void PlayWithFriends(const std::vector<game::online::PlayerInfo>& friends) {
        if (device->game().gameSetting.mode != GameSetting::FRIENDS)
            controller().SetMode(GameSetting::FRIENDS);
        auto& checked = device->game().friendsSelectDialog.checkedUsers;
        checked.clear();
        // Friends are keyed by their picture id. Those without one share the empty key, so only
        // the last of them would stay ticked.
        for (const auto& f : friends) checked[f.FacebookId.value_or("")] = f;
        controller().Play(true);
    }
    /// Invites the user `uid` to a new friends match; its room once the match scene opens.
    std::string InviteFriend(const std::string& uid) {
        // Counting from the present value lets the same host invite again after earlier matches.
        const int before = matchScenes;
        PlayWithFriends({{std::nullopt, uid, "fb-guest", "Guest Friend"}});
        if (!RunUntil([&] { return matchScenes > before; }))
            throw std::runtime_error("the friends match did not open");
        return *device->game().currentRoomData.roomId;
    }
};

// Remembers the invitations the game told of.
struct InvitationsTold : game::online::NoticeRecord {
    void TurnTold(const std::string&, const std::string&) override {}
    void InvitationTold(const std::string& roomId) override { told.insert(roomId); }
    std::set<std::string> told;
};

class HomeOnline : public ::testing::Test {
  protected:
    void SetUp() override {
        // Setting ROOMS_LOG in the environment brings the log back for a failing run. Without it,
        // the errors that some tests provoke on purpose stay off the screen.
        engine::Logger::SetStderrLevel(std::getenv("ROOMS_LOG") ? engine::LogLevel::Log
                                                                : engine::LogLevel::Off);
    }
    // As a fixture member the service is built before the test body and outlives the devices made
    // there, which are local to it.
    onlinetest::Service service{"sqlite", "quartet_home_online"};
};

TEST_F(HomeOnline, TwoPlayersOfARandomMatchLandInOneRoom) {
    Home a(service), b(service);
    // The first player's match must be open before the second one plays. Its room then exists with
    // a free seat, so the first is yellow and the second joins as red; started together, both
    // might create a room.
    for (Home* home : {&a, &b}) {
        home->controller().SetMode(GameSetting::RANDOM);
        home->controller().Play(true);
        ASSERT_TRUE(home->RunUntil([&] { return home->matchScenes == 1; }));
    }
    const auto& roomA = a.device->game().currentRoomData;
    const auto& roomB = b.device->game().currentRoomData;
    ASSERT_TRUE(roomA.roomId);
    EXPECT_EQ(roomA.roomId, roomB.roomId);
    EXPECT_EQ(a.device->game().gameSetting.thisUserColor, "yellow");
    EXPECT_EQ(b.device->game().gameSetting.thisUserColor, "red");
    // The same seats seen from the second device: its own red is played locally, and yellow comes
    // over the network.
    EXPECT_EQ(b.device->game().gameSetting.sideSetting.modeMap["red"],
              GameSetting::SideSetting::LOCAL);
    EXPECT_EQ(b.device->game().gameSetting.sideSetting.modeMap["yellow"],
              GameSetting::SideSetting::ONLINE);
}

TEST_F(HomeOnline, ARandomJoinerOfAMatchUnderWayStartsItFromTheFirstEntry) {
    Home a(service), b(service);
    a.controller().SetMode(GameSetting::RANDOM);
    a.controller().Play(true);
    ASSERT_TRUE(a.RunUntil([&] { return a.matchScenes == 1; }));
    // The creator has played a turn: its snapshot is in the room, and the seat still open.
    quartet::GameData played;
    played.mode = GameSetting::RANDOM;
    played.turn = "red";
    const std::string room = *a.device->game().currentRoomData.roomId;
    std::optional<services::Status> stored;
    a.device->db().Update("allPlayRooms/" + room,
                          protocol::Value{{"GameData", played.ToJson()}, {"State", 1}},
                          [&](services::Status status) { stored = status; });
    // The snapshot must be stored before the second player looks for a room, or it would join an
    // untouched one and the test would prove nothing.
    ASSERT_TRUE(a.RunUntil([&] { return stored.has_value(); }));
    ASSERT_FALSE(*stored);

    b.controller().SetMode(GameSetting::RANDOM);
    b.controller().Play(true);
    ASSERT_TRUE(b.RunUntil([&] { return b.matchScenes == 1; }));
    const auto& setting = b.device->game().gameSetting;
    EXPECT_EQ(b.device->game().currentRoomData.roomId, room);
    EXPECT_TRUE(setting.newGame);
    // Its board starts as the creator's did, and the recorded entries bring it up to date.
    EXPECT_FALSE(setting.currentGameData.has_value());
    // Yellow is the opening turn. Red here would mean that the snapshot had been taken over, and
    // the recorded entries would then be applied on top of it.
    EXPECT_EQ(b.device->game().diceController.turn, "yellow");
    const int* red = setting.sideSetting.modeMap.Find("red");
    ASSERT_TRUE(red);
    EXPECT_EQ(*red, GameSetting::SideSetting::LOCAL);
}

TEST_F(HomeOnline, AnInvitedFriendsCardSaysNewChallengeAndOpensTheRoom) {
    Home host(service), guest(service);
    auto record = std::make_shared<InvitationsTold>();
    // The record goes in before the host invites, so that the first telling cannot be missed.
    guest.device->game().services.noticeRecord = record;
    const std::string room = host.InviteFriend(guest.Uid());

    quartet::ActiveGameCard* card = guest.ListeningCard();
    ASSERT_NE(card, nullptr) << "the room's card shows";
    EXPECT_EQ(card->roomId, room);
    EXPECT_EQ(card->turnText->text, "New Challenge");
    // The invitation is recorded although no push was handled in this test: showing the card is
    // enough.
    EXPECT_EQ(record->told, std::set<std::string>{room}) << "seen among the matches";
    card->OnClick();
    ASSERT_TRUE(guest.RunUntil([&] { return guest.matchScenes == 1; }));
    EXPECT_EQ(guest.device->game().currentRoomData.roomId, room);
    EXPECT_EQ(guest.device->game().gameSetting.thisUserColor, "red");
    // The accepting write is answered when durable, so a read may overtake it: wait for it.
    const std::string entryPath = "users/" + guest.Uid() + "/myRooms/" + room;
    // The entry has to exist and have lost its Challenge field; a missing entry does not count as
    // accepted.
    EXPECT_TRUE(guest.RunUntil([&] {
        const auto entry = guest.device->Read(entryPath);
        return entry && !entry->contains("Challenge");
    })) << "opening the match accepts the invitation";
}

TEST_F(HomeOnline, ATappedCardWhoseRoomIsGoneSaysSoAndTakesTapsAgain) {
    Home host(service), guest(service);
    const std::string room = host.InviteFriend(guest.Uid());
    quartet::ActiveGameCard* card = guest.ListeningCard();
    ASSERT_NE(card, nullptr) << "the room's card shows";
    // Kept to show that a failed opening leaves the card's text alone.
    const std::string shown = card->turnText->text;
    game::online::DeleteRoomData(host.device->game(), room);
    // The deletion is waited for, since a tap made too early could still find the room and open
    // it.
    ASSERT_TRUE(host.RunUntil([&] { return !host.device->Read("allPlayRooms/" + room); }));

    auto* button = card->object().GetComponent<engine::Button>();
    // The second tap proves that the card recovered from the first failure, and did not merely
    // survive it.
    for (int tap = 1; tap <= 2; ++tap) {
        // The tap returns the object that took it, so this also shows that nothing lies over the
        // card.
        ASSERT_EQ(guest.device->rt.TapObject(card->object()), &card->object()) << "tap " << tap;
        EXPECT_FALSE(button->interactable) << "while its room is read";
        ASSERT_TRUE(guest.RunUntil([&] { return button->interactable; })) << "tap " << tap;
        EXPECT_EQ(guest.ToastText(), "This match could not be opened.");
    }
    EXPECT_EQ(guest.matchScenes, 0);
    // Comparing pointers shows that it is the very same card and not one rebuilt in its place.
    EXPECT_EQ(guest.OnlineCard(), card) << "the card stays";
    EXPECT_EQ(card->turnText->text, shown) << "as it was";
}

// When the sign-in's push-token write finishes, relative to the player's tap on a card.
struct TokenMoment {
    const char* name;
    bool beforeTheMatchOpens;
};

// gtest prints a parameter with this operator when a test fails, in place of its raw bytes.
std::ostream& operator<<(std::ostream& out, const TokenMoment& moment) {
    return out << moment.name;
}

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the one from HomeOnline.
class LateTokenWrite : public HomeOnline, public ::testing::WithParamInterface<TokenMoment> {};

TEST_P(LateTokenWrite, KeepsTheTappedCardsMatchOpenAndTheTokenSaved) {
    Home host(service), guest(service);
    const std::string room = host.InviteFriend(guest.Uid());
    quartet::ActiveGameCard* card = guest.ListeningCard();
    ASSERT_NE(card, nullptr) << "the room's card shows";
    auto writeToken = [&] {
        quartet::Authentication::UpdateNotificationToken(guest.device->rt, "late-token");
    };

    // Started here, the write is still under way when the card is tapped, so its answer can arrive
    // while the room is being read or the match is opening.
    if (GetParam().beforeTheMatchOpens) writeToken();
    ASSERT_EQ(guest.device->rt.TapObject(card->object()), &card->object());
    ASSERT_TRUE(guest.RunUntil([&] { return guest.matchScenes == 1; })) << "the tap is kept";
    // In the other case the write starts with the match already open, when its answer has no home
    // screen to act on.
    if (!GetParam().beforeTheMatchOpens) writeToken();
    EXPECT_EQ(guest.device->game().currentRoomData.roomId, room);
    // A write may be answered after a later read: wait until the token is saved.
    EXPECT_TRUE(guest.RunUntil([&] {
        const auto record = guest.device->Read("users/" + guest.Uid());
        return record && record->value("NotificationToken", "") == "late-token";
    })) << "the token is still saved";
    guest.device->rt.Frame();
    // The one load is the constructor's. A second would mean that the finished token write had
    // sent the player back home.
    EXPECT_EQ(guest.homeScreens, 1) << "the home screen is not loaded again";
    EXPECT_EQ(guest.device->rt.sceneName(), "GameScene") << "the player stays in the match";
}

INSTANTIATE_TEST_SUITE_P(Moments, LateTokenWrite,
                         ::testing::Values(TokenMoment{"UnderTheTap", true},
                                           TokenMoment{"InTheMatch", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HomeOnline, AnInvitationShowsItsCardAndANoticeAndOpensOnlyWhenTheNoticeIsChosen) {
    Home host(service), guest(service);
    auto notifications = std::make_shared<services::InMemoryLocalNotifications>();
    // Services are replaced as a set: copy the present ones, change one and hand the set back, so
    // that the others stay as they were.
    quartet::WorldServices given = guest.device->game().services;
    given.notifications = notifications;
    game::online::UseServices(guest.device->game(), std::move(given));
    const std::string room = host.InviteFriend(guest.Uid());

    // The invitation's push as the service sends it (its way here is tested below), before
    // the card is built.
    game::online::OnPushMessage(
        guest.device->rt,
        services::PushMessage{
            protocol::kChallengeTitle, protocol::kChallengeBody, std::nullopt, {{"roomId", room}}});
    // The in-memory notifications hold what was scheduled until they are asked to deliver what is
    // due.
    notifications->DeliverDue(services::WallClock::now());
    ASSERT_EQ(notifications->delivered().size(), 1u)
        << "told of on the desktop, the window focused or not";
    quartet::ActiveGameCard* card = guest.ListeningCard();
    ASSERT_NE(card, nullptr) << "the room's card shows";
    EXPECT_EQ(card->turnText->text, "New Challenge");
    // Three seconds of game time give a match the chance to open unasked, which must not happen.
    guest.device->rt.Advance(3);
    EXPECT_EQ(guest.matchScenes, 0) << "nothing opens without the player's choice";
    // This setting holds the room of a chosen notice, so it must be absent until the player has
    // chosen.
    EXPECT_FALSE(guest.device->rt.settings().HasKey("playRoom"));

    // The index is that of the newest notice; the size check above makes sure that there is one.
    ASSERT_TRUE(notifications->Choose(notifications->delivered().size() - 1));
    ASSERT_TRUE(guest.RunUntil([&] { return guest.matchScenes == 1; }));
    EXPECT_EQ(guest.device->game().currentRoomData.roomId, room);
    EXPECT_FALSE(guest.device->rt.settings().HasKey("playRoom")) << "the choice is used once";
}

TEST_F(HomeOnline, AnInvitationPushIsShownOnTheDesktopAndChoosingItKeepsItsRoomForTheHomeScreen) {
    // The invited device is in a match and has never built the home screen: only the
    // world's own push handler and notification channel are there.
    auto guest = service.NewDevice();
    // A new session registers for pushes again. The answer to the first session's
    // registration may still be on its way: that token was issued to the first user.
    const std::string first = guest->game().authentication.user->uid;
    std::optional<std::string> token;
    // Added before the new sign-in so that its token cannot be missed. A token that arrives while
    // the first user is still signed in is ignored.
    guest->game().services.push->AddTokenReceived([&](std::string t) {
        if (auto user = guest->game().services.auth->CurrentUser(); user && user->uid != first)
            token = t;
    });
    const std::string uid = guest->SignIn();
    ASSERT_TRUE(guest->RunUntil([&] { return token.has_value(); }));
    // The invitation's push is addressed by the token in the user's record, so it has to be there
    // before a host invites.
    guest->Merge("users/" + uid, {{"NotificationToken", *token}});
    auto notifications = std::make_shared<services::InMemoryLocalNotifications>();
    quartet::WorldServices given = guest->game().services;
    given.notifications = notifications;
    auto record = std::make_shared<InvitationsTold>();
    given.noticeRecord = record;
    game::online::UseServices(guest->game(), std::move(given));
    guest->rt.RegisterScene("GameScene",
                            [](engine::Runtime& r) { r.CreateObject("GameComponents"); });
    guest->rt.LoadSceneNow("GameScene");

    // The notice must appear whether the window is focused or not. Each pass uses a new host and
    // so a new room, which keeps the second from passing on the first one's leftovers.
    for (const bool focused : {true, false}) {
        SCOPED_TRACE(focused ? "focused" : "not focused");
        guest->rt.screen().focused = focused;
        // Notices add up over both passes, so the pass waits for one more than there were.
        const std::size_t shown = notifications->delivered().size();
        Home host(service);
        const std::string room = host.InviteFriend(uid);
        // Delivery is asked for again on each try, because the push comes from the service at a
        // moment the test cannot know.
        ASSERT_TRUE(guest->RunUntil([&] {
            notifications->DeliverDue(services::WallClock::now());
            return notifications->delivered().size() == shown + 1;
        }));
        EXPECT_TRUE(record->told.contains(room));
        EXPECT_EQ(notifications->delivered().back().notification.Title, protocol::kChallengeTitle);
        EXPECT_EQ(notifications->delivered().back().notification.Body, protocol::kChallengeBody);
        EXPECT_FALSE(guest->rt.settings().HasKey("playRoom")) << "kept only once chosen";
        ASSERT_TRUE(notifications->Choose(notifications->delivered().size() - 1));
        // With no home screen to open the match, the choice only stores the room id, ready for
        // when that screen is next built.
        ASSERT_TRUE(
            guest->RunUntil([&] { return guest->rt.settings().GetString("playRoom") == room; }));
        // Cleared so that the next pass can again check that nothing is kept before the choice.
        guest->rt.settings().DeleteKey("playRoom");
    }
}

TEST_F(HomeOnline, AFriendWhoCannotTakeTheSeatIsNotInvitedAndTheHomeScreenStaysUsable) {
    Home host(service);
    // Found by a search, then gone: the friend deleted their account.
    auto gone = service.NewDevice();
    const std::string goneUid = gone->game().authentication.user->uid;
    gone->Merge("users/" + goneUid, {{"Name", "Gone Friend"}, {"FacebookId", "fb-gone"}});
    std::optional<game::online::FoundUsers> found;
    // The search runs while the account still exists. The host is thus left holding a result that
    // looks valid but is out of date by the time it is used.
    game::online::GetFacebookUsers(host.device->game(), "Gone",
                                   [&](game::online::FoundUsers users) { found = users; });
    ASSERT_TRUE(host.RunUntil([&] { return found.has_value(); }));
    ASSERT_TRUE(*found && (*found)->size() == 1u);
    std::optional<services::Status> deleted;
    gone->db().Delete("users/" + goneUid, [&](services::Status s) { deleted = s; });
    ASSERT_TRUE(gone->RunUntil([&] { return deleted.has_value(); }));
    ASSERT_FALSE(*deleted);

    using game::online::PlayerInfo;
    // The first three fail on the user id alone: absent, empty, or holding a slash, which would
    // make it a path of several parts. The fourth has a well-formed id, and only its missing
    // account stops the invitation.
    const struct {
        const char* what;
        PlayerInfo friendInfo;
        std::string logged;
    } cases[] = {
        {"no user id",
         {std::nullopt, std::nullopt, "fb-none", "No Id"},
         "CreateRoom: No Id () has no usable user id; no room is made"},
        {"an empty user id",
         {std::nullopt, "", "fb-empty", "Empty Id"},
         "CreateRoom: Empty Id () has no usable user id; no room is made"},
        {"a user id that is a path",
         {std::nullopt, "a/b", "fb-path", "Path Id"},
         "CreateRoom: Path Id (a/b) has no usable user id; no room is made"},
        {"an account that is gone", (*found)->front().info,
         "CreateRoom: the account of Gone Friend (" + goneUid + ") is gone; no room is made"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new log for each case, so that a line from an earlier one cannot satisfy the wait
        // below.
        testsupport::ErrorLog errors;
        host.PlayWithFriends({c.friendInfo});
        // The button may still be enabled before the attempt has got anywhere, so the logged error
        // is awaited along with it.
        ASSERT_TRUE(host.RunUntil([&] { return host.PlayButtonWorks() && errors.Has(c.logged); }));
        EXPECT_EQ(host.ToastText(), "The match could not be set up.\nPlease try again.");
        EXPECT_EQ(host.matchScenes, 0);
    }
    // A room made by mistake could reach the list late; this gives it time to show before the list
    // is checked.
    host.device->RunFor(std::chrono::milliseconds(200));
    EXPECT_TRUE(host.device->game().onlineController.myPlayRooms.empty()) << "no room was made";
    // The home screen still sets up a match with a friend who is there.
    auto pal = service.NewDevice();
    // InviteFriend throws if no match opens, so this also proves that the four failures left
    // nothing blocked.
    EXPECT_FALSE(host.InviteFriend(pal->game().authentication.user->uid).empty());
}

TEST_F(HomeOnline, RandomTappedBeforeTheRoomListArrivedOpensTheWaitingRoomOfThePlayer) {
    Home home(service);
    home.controller().SetMode(GameSetting::RANDOM);
    home.controller().Play(true);
    ASSERT_TRUE(home.RunUntil([&] { return home.matchScenes == 1; }));
    const std::string waiting = *home.device->game().currentRoomData.roomId;

    testsupport::ErrorLog log(true);
    // Back home, the player taps Random again before the room list has come, with four
    // players chosen this time.
    home.device->rt.LoadSceneNow("Home");
    home.controller().SetMode(GameSetting::RANDOM);
    // Four players are asked for although the waiting room has two seats. The seats checked below
    // must come from the room and not from this choice.
    for (auto& toggle : home.controller().playersToggles->children())
        if (toggle->name() == "4") toggle->GetComponent<engine::Toggle>()->SetIsOn(true);
    home.controller().Play(true);
    EXPECT_FALSE(home.PlayButtonWorks()) << "busy while the rooms are read";
    ASSERT_TRUE(home.RunUntil([&] { return home.matchScenes == 2; }));
    EXPECT_EQ(home.device->game().currentRoomData.roomId, waiting);
    EXPECT_FALSE(home.device->game().gameSetting.newGame) << "a room opened again is no new fee";
    std::vector<std::string> playing;
    // The colours are gathered in the order of GameSetting::colors, which is why red stands before
    // yellow in the expected list.
    for (const auto& colour : GameSetting::colors)
        if (home.device->game().gameSetting.IsPlaying(colour)) playing.push_back(colour);
    EXPECT_EQ(playing, (std::vector<std::string>{"red", "yellow"})) << "the room's seats only";
    std::optional<services::Result<services::QuerySnapshot>> rooms;
    // Counted in the service itself, so a second room would be noticed even if this device's own
    // list left it out.
    home.device->db().GetCollection("allPlayRooms", [&](auto r) { rooms = r; });
    ASSERT_TRUE(home.RunUntil([&] { return rooms.has_value(); }));
    EXPECT_EQ(rooms->value.documents.size(), 1u) << "one waiting room per player";
    // The right outcome is not enough: the log must also show that no join of the player's own
    // room was attempted on the way.
    for (const auto& line : log.lines)
        EXPECT_EQ(line.find("Join room: " + waiting), std::string::npos) << line;
}

TEST_F(HomeOnline, ARandomJoinNeverTriesARoomOfThePlayersOwn) {
    // Without the room list (a join started before it came): the player's own waiting room
    // is known from the entries, so the service's refusal of a second seat never comes.
    Home home(service);
    home.controller().SetMode(GameSetting::RANDOM);
    home.controller().Play(true);
    ASSERT_TRUE(home.RunUntil([&] { return home.matchScenes == 1; }));
    const std::string own = *home.device->game().currentRoomData.roomId;
    // Emptying the list puts the device in the state of a join that began before its rooms were
    // known.
    home.device->game().onlineController.myPlayRooms.clear();

    testsupport::ErrorLog log(true);
    std::optional<bool> joined;
    game::online::JoinRoom(home.device->game(), 2, [&](bool ok) { joined = ok; });
    ASSERT_TRUE(home.RunUntil([&] { return joined.has_value(); }));
    // Nobody else plays on this service, so there is no room of another player to join. Success
    // with a different room id means that a new room was made.
    EXPECT_TRUE(*joined);
    EXPECT_NE(home.device->game().currentRoomData.roomId, own);
    for (const auto& line : log.lines)
        EXPECT_EQ(line.find("Join room: " + own), std::string::npos) << line;
}

TEST_F(HomeOnline, OnlinePlayNeedsFiftyCoins) {
    Home home(service);
    // The two amounts lie on either side of the limit: 49 must be turned away and exactly 50
    // accepted.
    for (const int coins : {49, 50}) {
        SCOPED_TRACE(coins);
        home.device->game().storeController.coins = coins;
        // The mode is reset first, so that RANDOM after the call can only have been set by that
        // call.
        home.device->game().gameSetting.mode = GameSetting::COMPUTER;
        home.controller().SetMode(GameSetting::RANDOM);
        EXPECT_EQ(home.device->game().gameSetting.mode == GameSetting::RANDOM, coins >= 50);
    }
}

}  // namespace
