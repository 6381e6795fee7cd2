// The other sides' photos in the profile panels of an online match: from the photo cache, or
// downloaded from a real quartet-server's picture endpoint into it; the person avatar stays
// where no picture can be had.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "MemoryRoom.hpp"
#include "harness/OnlineDevice.hpp"
#include "engine/Graphics.hpp"
#include "engine/Log.hpp"
#include "engine/Runtime.hpp"
#include "game/board/DiceController.hpp"
#include "game/board/GameController.hpp"
#include "game/board/ProfileController.hpp"
#include "services/OnlineServices.hpp"
#include "support/ErrorLog.hpp"
#include "support/ServerProcess.hpp"

namespace {

using quartet::OnlineDevice;
using Clock = std::chrono::steady_clock;

// The eight-byte signature that opens a PNG file, enough to tell a picture from an error text. It
// holds no zero byte, so building the string from a literal keeps it whole.
const std::string kPngStart = "\x89PNG\r\n\x1a\n";

// A device whose room lives in memory and whose pictures come from the real server.
class SidePhotos : public ::testing::Test {
  protected:
    void SetUp() override { engine::Logger::SetStderrLevel(engine::LogLevel::Off); }
    // Declared before the server, whose database and secret lie inside it. Members are destroyed
    // in reverse order, so the server object goes before its directory.
    testsupport::TempDir dir;
    testsupport::ServerProcess server{"sqlite:" + (dir.Path() / "db").string(),
                                      dir.Path() / "secret"};
    // This device plays yellow as "me" and the other side is red. An empty `redUid` leaves red
    // open, with no name. Just the connection and the social service are taken from the real
    // server, so the pictures travel over the network while the room does not.
    std::unique_ptr<OnlineDevice> NewDevice(const std::string& redFacebookId,
                                            const std::string& redUid = "them") {
        const memoryroom::Room room{
            "photos",
            {{"yellow", "me", "Me"}, {"red", redUid, redUid.empty() ? "" : "Them", redFacebookId}}};
        return memoryroom::NewDevice(room, "yellow", [&](engine::Runtime& rt) {
            services::ConnectionOptions options;
            options.port = server.Port();
            auto remote = services::MakeRemoteServices(options, rt.mainThread(), rt.network(), {});
            quartet::WorldServices services;
            services.connection = remote.connection;
            services.social = remote.social;
            return services;
        });
    }
    // The cached picture of `id` (asked without starting a download), or "".
    static std::string Cached(OnlineDevice& device, const std::string& id) {
        auto picture =
            device.Game().onlineController.playerPhotos.Get(nullptr, id, device.Runtime().time());
        return picture ? *picture : "";
    }
    // Looks up the live component on each call, so a polling test sees the current picture. The
    // lookups are not checked for null, so call it after the device has been opened.
    static const engine::Image& RedPicture(OnlineDevice& device) {
        auto* red = quartet::FindGameController(device.Runtime())->GetDice("red");
        return *red->profileController->object().Find("Picture")->GetComponent<engine::Image>();
    }
    // Runs frames with real time passing until `done` (at most 10 s).
    static bool RunUntil(OnlineDevice& device, const std::function<bool()>& done) {
        // The condition is tested before the deadline, so one that already holds returns true
        // without running a frame.
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (Clock::now() > deadline) return false;
            device.Frame();
            // The download runs in real time, so the loop gives it time between frames.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // Built on RunUntil and so bound by its limit: a duration above 10 s is cut short.
    static void RunFor(OnlineDevice& device, std::chrono::milliseconds duration) {
        const auto until = Clock::now() + duration;
        RunUntil(device, [&] { return Clock::now() > until; });
    }
};

// Follows one photo from the server to the panel. The same bytes must end up in the panel and in
// the cache, after a single attempt.
TEST_F(SidePhotos, AnotherSidesPhotoIsDownloadedOnceIntoTheCacheAndShown) {
    testsupport::ErrorLog log(true);
    auto device = NewDevice("1000009");
    ASSERT_TRUE(device->Open());
    ASSERT_TRUE(RunUntil(*device, [&] { return RedPicture(*device).picture != nullptr; }));
    const auto& shown = *RedPicture(*device).picture;
    EXPECT_TRUE(shown.starts_with(kPngStart)) << "the server's generated avatar";
    EXPECT_EQ(Cached(*device, "1000009"), shown);
    EXPECT_EQ(device->Game().onlineController.playerPhotos.Attempts("1000009"), 1);
    EXPECT_EQ(RedPicture(*device).sprite, "avatar-person") << "beneath the picture";
    EXPECT_TRUE(log.Has("Waiting for the photo of 1000009"));
}

// Opening the match must use what the cache has or is already fetching. A picture put in by hand
// leaves the attempts at 0; a download started before the match opens counts 1, and opening must
// not make it 2.
TEST_F(SidePhotos, APictureInTheCacheOrOnItsWayIsNotDownloadedAgain) {
    struct Case {
        const char* name;
        bool downloadedBefore;  // else put into the cache by hand
    };
    for (const Case& c :
         {Case{"a cached picture", false}, Case{"a download under way elsewhere", true}}) {
        SCOPED_TRACE(c.name);
        auto device = NewDevice("1000009");
        auto& photos = device->Game().onlineController.playerPhotos;
        // The text after the signature sets it apart from the picture the server would send, so
        // finding these bytes in the panel proves where they came from.
        const std::string cached = kPngStart + "cached picture of 1000009";
        // Get with a social service starts the download and counts the attempt; the match then
        // opens while it may still be running.
        if (c.downloadedBefore)
            photos.Get(device->Game().services.social.get(), "1000009", device->Runtime().time());
        else
            photos.Put("1000009", std::make_shared<const std::string>(cached));
        ASSERT_TRUE(device->Open());
        ASSERT_TRUE(RunUntil(*device, [&] { return RedPicture(*device).picture != nullptr; }));
        // The bytes are known in advance just for the picture put in by hand.
        if (!c.downloadedBefore) {
            EXPECT_EQ(*RedPicture(*device).picture, cached);
        }
        EXPECT_EQ(photos.Attempts("1000009"), c.downloadedBefore ? 1 : 0) << "no second download";
    }
}

// A failed download has three effects to check: a line in the log, an unchanged panel, and a
// second attempt that waits at least FIRST_RETRY_SECONDS.
TEST_F(SidePhotos, APictureTheEndpointDoesNotServeIsLoggedAndTheAvatarStays) {
    testsupport::ErrorLog log;
    // Not a social id the endpoint knows: it answers 404 with a text, not a picture.
    auto device = NewDevice("no.such.id");
    ASSERT_TRUE(device->Open());
    auto& photos = device->Game().onlineController.playerPhotos;
    // Both conditions are needed: the attempt is counted while the download may still be running,
    // and the checks below are about its end.
    ASSERT_TRUE(RunUntil(*device, [&] {
        return photos.Attempts("no.such.id") == 1 && !photos.Downloading("no.such.id");
    }));
    EXPECT_FALSE(RedPicture(*device).picture);
    EXPECT_EQ(RedPicture(*device).sprite, "avatar-person");
    EXPECT_FALSE(log.lines.empty()) << "the failed download is logged";
    // Taken from the runtime's clock, the one the cache is handed in Get, and not from the wall
    // clock that limits RunUntil.
    const double failedAt = device->Runtime().time().time;
    ASSERT_TRUE(RunUntil(*device, [&] { return photos.Attempts("no.such.id") == 2; }));
    EXPECT_GE(device->Runtime().time().time - failedAt,
              game::online::PhotoCache::FIRST_RETRY_SECONDS)
        << "tried again after a wait";
}

// The photo must follow a change of the seat during the match, not just the state found when it
// opened.
TEST_F(SidePhotos, AUserWhoTakesTheOpenSeatBringsTheirPhoto) {
    auto device = NewDevice("", "");
    ASSERT_TRUE(device->Open());
    // Gives a mistaken download for the empty id time to show itself.
    RunFor(*device, std::chrono::milliseconds(100));
    EXPECT_FALSE(RedPicture(*device).picture) << "an open seat has no photo";
    // Stands in for another user joining: the write goes straight to the seat's info document,
    // which the open match follows. No callback is given, as the picture's arrival below shows
    // that the write was heard.
    device->Game().services.database->Merge(
        "allPlayRooms/photos/red/info",
        {{"Uid", "joiner"}, {"Name", "Jo"}, {"Color", "red"}, {"FacebookId", "1000011"}}, nullptr);
    ASSERT_TRUE(RunUntil(*device, [&] { return RedPicture(*device).picture != nullptr; }));
    EXPECT_TRUE(RedPicture(*device).picture->starts_with(kPngStart));
    EXPECT_EQ(Cached(*device, "1000011"), *RedPicture(*device).picture);
}

}  // namespace
