// The online match fee on devices of one in-memory service: the device that makes a match
// pays once, the invited friend who opens it never does, whenever they open it.
#include <gtest/gtest.h>

#include <deque>
#include <optional>

#include "MemoryRoom.hpp"
#include "engine/Log.hpp"
#include "game/online/records/PlayerInfo.hpp"

namespace {

using quartet::OnlineDevice;

struct Player {
    std::unique_ptr<OnlineDevice> device;
    std::string uid;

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
    Player maker(backend, "maker", 70), invited(backend, "friend", 30);
    std::optional<bool> made;
    maker.device->CreateRoom(std::deque{invited.device->AsFriend()}, [&](bool ok) { made = ok; });
    ASSERT_TRUE(maker.Await(made));
    const std::string room = maker.device->RoomId();

    invited.device->ListRooms();
    for (int frames = 0; !invited.device->Lists(room) && frames < 1000; ++frames)
        invited.device->Frame();
    std::optional<bool> read;
    invited.device->ReadRoom(room, [&](bool ok) { read = ok; });
    ASSERT_TRUE(invited.Await(read));
    ASSERT_TRUE(invited.device->Open());
    EXPECT_EQ(invited.Coins(), 30) << "opening an invitation is free";

    ASSERT_TRUE(maker.device->Open());
    EXPECT_EQ(maker.Coins(), 20);
    for (int frame = 0; frame < 600; ++frame) {
        maker.device->Frame();
        invited.device->Frame();
    }
    EXPECT_EQ(maker.Coins(), 20) << "charged once";
    EXPECT_EQ(invited.Coins(), 30);
}

}  // namespace
