// The online match fee on devices of one in-memory service: the device that makes a match
// pays once, the invited friend who opens it never does, whenever they open it; "Play
// again" after a match makes a rematch with the same players, if the coins pay for it.
#include <gtest/gtest.h>

#include <deque>
#include <optional>

#include "MemoryRoom.hpp"
#include "engine/Graphics.hpp"
#include "engine/Log.hpp"
#include "engine/Runtime.hpp"
#include "engine/Widgets.hpp"
#include "game/StoreController.hpp"
#include "game/online/records/PlayerInfo.hpp"

namespace {

using quartet::OnlineDevice;

// One signed-in user with a device of its own. Players given the same backend see each other's
// documents, while the coins live in each device's own game state. A device is stepped by its own
// Frame calls, so a test about both sides must step both.
struct Player {
    std::unique_ptr<OnlineDevice> device;
    std::string uid;

    // Sets the signed-in user directly, with no sign-in call, then writes the user record and
    // steps the device until the write is answered. Uid "maker" gets the name "Pmaker" in both
    // places.
    Player(const std::shared_ptr<services::InMemoryBackend>& backend, const std::string& uid,
           int coins)
        : device(memoryroom::DeviceOn(backend, {})), uid(uid) {
        device->Game().authentication.user = services::AuthUser{uid, "P" + uid, std::nullopt};
        device->Game().storeController.coins = coins;
        bool written = false;
        device->Game().services.database->Merge(
            "users/" + uid, {{"CreatedOn", protocol::ServerTimestamp()}, {"Name", "P" + uid}},
            [&](services::Status) { written = true; });
        for (int frames = 0; !written && frames < 1000; ++frames) device->Frame();
    }
    int Coins() { return device->Game().storeController.coins; }
    // Takes the flag by reference because a callback fills it while the frames run. False means
    // either that the callback reported failure or that 1000 frames passed without an answer.
    bool Await(std::optional<bool>& flag) {
        for (int frames = 0; !flag && frames < 1000; ++frames) device->Frame();
        return flag.value_or(false);
    }
};

TEST(OnlineCoins, TheMakerOfAMatchPaysOnceAndTheInvitedFriendNever) {
    engine::Logger::SetStderrLevel(engine::LogLevel::Error);
    // The friend opens the invitation before the maker's first snapshot is in the room, and
    // has less than a match costs.
    auto backend = std::make_shared<services::InMemoryBackend>();
    // The fee is 50, so the maker goes from 70 to 20, while the friend's 30 could not cover it.
    Player maker(backend, "maker", 70), invited(backend, "friend", 30);
    std::optional<bool> made;
    maker.device->CreateRoom(std::deque{invited.device->AsFriend()}, [&](bool ok) { made = ok; });
    ASSERT_TRUE(maker.Await(made));
    const std::string room = maker.device->RoomId();

    invited.device->ListRooms();
    // The list fills over several frames, so the room is waited for before it is read, as when a
    // player taps its card.
    for (int frames = 0; !invited.device->Lists(room) && frames < 1000; ++frames)
        invited.device->Frame();
    std::optional<bool> read;
    invited.device->ReadRoom(room, [&](bool ok) { read = ok; });
    ASSERT_TRUE(invited.Await(read));
    // This must stay ahead of the maker's Open below, since opening first is the case under test.
    ASSERT_TRUE(invited.device->Open());
    EXPECT_EQ(invited.Coins(), 30) << "opening an invitation is free";

    ASSERT_TRUE(maker.device->Open());
    EXPECT_EQ(maker.Coins(), 20);
    // Both devices run on for 600 frames, 10 seconds at 60 frames a second, so that a late or
    // repeated charge would show.
    for (int frame = 0; frame < 600; ++frame) {
        maker.device->Frame();
        invited.device->Frame();
    }
    EXPECT_EQ(maker.Coins(), 20) << "charged once";
    EXPECT_EQ(invited.Coins(), 30);
}

// A two-player friends match played to its end on both devices.
struct Played {
    // Declared before the players, because members are initialised in declaration order and both
    // players are built from it.
    std::shared_ptr<services::InMemoryBackend> backend =
        std::make_shared<services::InMemoryBackend>();
    Player maker{backend, "maker", 100}, invited{backend, "friend", 100};
    std::string room;

    // Plays the whole first match. The checks are EXPECT because gtest's ASSERT macros return from
    // the function and cannot be used in a constructor.
    Played() {
        std::optional<bool> made, read;
        maker.device->CreateRoom(std::deque{invited.device->AsFriend()},
                                 [&](bool ok) { made = ok; });
        EXPECT_TRUE(maker.Await(made));
        room = maker.device->RoomId();
        invited.device->ListRooms();
        for (int frames = 0; !invited.device->Lists(room) && frames < 1000; ++frames)
            invited.device->Frame();
        invited.device->ReadRoom(room, [&](bool ok) { read = ok; });
        EXPECT_TRUE(invited.Await(read));
        EXPECT_TRUE(maker.device->Open() && invited.device->Open());
        // Counts game time in steps of 1/60 s, not wall time: at most 4 hours, or about 864,000
        // rounds, ending early once both devices have settled.
        for (double t = 0; t < 4 * 3600 && !(maker.device->Settled() && invited.device->Settled());
             t += 1.0 / 60) {
            maker.device->Frame();
            invited.device->Frame();
        }
        EXPECT_TRUE(maker.device->Settled() && invited.device->Settled());
    }
    // Taps the ranking's "Play again" on `player`'s device and runs both a while.
    void PlayAgain(Player& player) {
        // The ASSERT below leaves only this helper, so the calling test still runs its own checks
        // after a missing button.
        engine::Object* button = nullptr;
        for (engine::Object* root : player.device->Runtime().Roots())
            if (root->name() == "RankingPopup") button = root->Find("RankingWindow/PlayAgain");
        ASSERT_NE(button, nullptr);
        button->GetComponent<engine::Button>()->Click();
        // No frame runs between the two clicks, so the second arrives before the devices have
        // moved on.
        button->GetComponent<engine::Button>()->Click();  // a second tap makes no second room
        for (int frame = 0; frame < 300; ++frame) {
            maker.device->Frame();
            invited.device->Frame();
        }
    }
    // Counts every room on the shared backend, whichever device made it, reading through the
    // maker's device.
    std::size_t Rooms() {
        std::optional<std::size_t> count;
        maker.device->Game().services.database->GetCollection(
            "allPlayRooms", [&](auto r) { count = r.value.documents.size(); });
        for (int frames = 0; !count && frames < 1000; ++frames) maker.device->Frame();
        return count.value_or(0);
    }
};

TEST(Rematch, PlayAgainAfterAnOnlineMatchInvitesTheSamePlayersToANewRoom) {
    engine::Logger::SetStderrLevel(engine::LogLevel::Error);
    // Each pass plays a fresh match on its own backend, so the room count and coins start anew.
    for (const bool byMaker : {true, false}) {
        SCOPED_TRACE(byMaker ? "the maker plays again" : "the invited friend plays again");
        Played match;
        Player& again = byMaker ? match.maker : match.invited;
        Player& other = byMaker ? match.invited : match.maker;
        // Read after the first match, so its fee is already out: the maker has 100 - 50 = 50 left
        // and ends at 0, the friend still has 100 and ends at 50.
        const int coins = again.Coins();
        match.PlayAgain(again);
        const auto& room = again.device->Game().currentRoomData;
        ASSERT_TRUE(room.roomId);
        EXPECT_NE(*room.roomId, match.room) << "not the finished room";
        EXPECT_EQ(match.Rooms(), 1u) << "one new room, the finished one gone";
        // Whoever asks for the rematch sits at yellow and the opponent at red, also when the
        // friend asks.
        EXPECT_EQ(again.device->MyColor(), "yellow");
        ASSERT_TRUE(room.playerInfos && room.playerInfos->contains("red"));
        EXPECT_EQ(room.playerInfos->at("red").Uid, other.uid) << "the same opponent, invited";
        std::optional<bool> invited;
        // Looks in the opponent's room list, not the asker's; the shared backend lets the asker's
        // device read it.
        again.device->Game().services.database->Get(
            "users/" + other.uid + "/myRooms/" + *room.roomId,
            [&](auto r) { invited = r.Ok() && r.value.ContainsField("Challenge"); });
        for (int frames = 0; !invited && frames < 1000; ++frames) again.device->Frame();
        EXPECT_TRUE(invited.value_or(false)) << "the other has the invitation";
        EXPECT_EQ(again.Coins(), coins - 50) << "a new match, through the fee";
        EXPECT_TRUE(again.device->Game().gameController.onGame) << "the rematch is under way";
    }
}

TEST(Rematch, PlayAgainWithoutTheCoinsSaysSoAndMakesNoRoom) {
    engine::Logger::SetStderrLevel(engine::LogLevel::Error);
    Played match;
    // Set once the first match is over, since that one had to be paid for; 49 is one coin short of
    // the fee.
    match.maker.device->Game().storeController.coins = 49;
    match.PlayAgain(match.maker);
    // Zero also shows that the finished room is gone.
    EXPECT_EQ(match.Rooms(), 0u) << "no room was made";
    EXPECT_EQ(match.maker.Coins(), 49);
    engine::Object* toast = match.maker.device->Runtime().Find("Toast");
    ASSERT_NE(toast, nullptr);
    EXPECT_EQ(toast->GetChild(0).GetComponent<engine::Text>()->text,
              quartet::StoreController::NOT_ENOUGH_COINS);
}

}  // namespace
