// The player's own picture in their side's profile panel of an online match: the picture
// that arrived at sign-in, or the person avatar when there is none.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "MemoryRoom.hpp"
#include "harness/OnlineDevice.hpp"
#include "engine/Graphics.hpp"
#include "engine/Log.hpp"
#include "engine/Runtime.hpp"
#include "game/board/DiceController.hpp"
#include "game/board/GameController.hpp"
#include "game/board/ProfileController.hpp"

namespace {

// Each case opens a two-seat match for a user signed in as 1000007 and then looks at both profile
// panels. It varies the social id in the user's own yellow seat and whether a picture had arrived
// before the match opened. The picture is expected only when it arrived and the seat carries the
// signed-in id; the red panel stays without one in every case.
struct Case {
    const char* name;
    const char* seatFacebookId;  // the social id in this user's seat record; "" for none
    bool photoArrived;
    bool shown;
};

class OwnPhoto : public ::testing::TestWithParam<Case> {};

TEST_P(OwnPhoto, TheOwnPanelDrawsTheArrivedPictureElseThePersonAvatar) {
    const Case& c = GetParam();
    engine::Logger::SetStderrLevel(engine::LogLevel::Error);
    const memoryroom::Room room{
        "photo", {{"yellow", "me", "Me", c.seatFacebookId}, {"red", "them", "Them", "1000009"}}};
    const std::string myColor = "yellow";
    auto device = memoryroom::NewDevice(room, myColor);
    const auto arrived = std::make_shared<const std::string>("\x89PNG picture of 1000007");
    device->Game().authentication.FacebookId = "1000007";
    // Set before Open, so the picture is already there when the board is built.
    if (c.photoArrived) device->Game().userData.photo = arrived;
    ASSERT_TRUE(device->Open());
    device->Runtime().Advance(1);

    for (const char* color : {"yellow", "red"}) {
        auto* dice = quartet::FindGameController(device->Runtime())->GetDice(color);
        const auto* image =
            dice->profileController->object().Find("Picture")->GetComponent<engine::Image>();
        const bool mine = color == myColor;
        // The avatar sprite is expected even where a picture is shown: the picture is held beside
        // the sprite and does not replace it.
        EXPECT_EQ(image->sprite, "avatar-person") << color << ": beneath any picture";
        if (mine && c.shown) {
            // Shared pointers compare by address, so an equal copy of the bytes would fail here.
            EXPECT_EQ(image->picture, arrived) << "the very bytes that arrived";
        } else {
            EXPECT_FALSE(image->picture) << color;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, OwnPhoto,
                         ::testing::Values(Case{"Arrived", "1000007", true, true},
                                           Case{"NoneArrived", "1000007", false, false},
                                           Case{"SeatOfAnotherId", "1000008", true, false},
                                           Case{"SeatWithoutId", "", true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
