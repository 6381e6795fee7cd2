// Profile pictures on the home screen: the photo cache's downloads outlive the row or card
// that asked first, and a failed one is tried again after longer and longer waits.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "HomeTestKit.hpp"
#include "engine/Graphics.hpp"
#include "game/board/GameSetting.hpp"
#include "game/home/ActiveGameCard.hpp"
#include "game/home/FriendBar.hpp"
#include "services/SocialKit.hpp"

namespace {

// Friend rows and match cards ask the photo cache for pictures, while a scripted social service
// records the download requests and leaves it to the test to answer them by index. The fixture
// puts that service and the signed-in user in place before the home screen opens. The tests then
// compare the bytes an image holds with this constant, and the gaps between request times with the
// planned waits. The last test checks the wait formula alone, with no runtime.
const std::string kPicture = "\x89PNG\r\n\x1a\n picture of fb-1";

// A social network whose picture downloads the test answers by hand.
struct ScriptedSocial : services::SocialKit {
    struct Request {
        std::string id;
        double at;
        std::function<void(services::Result<std::string>)> done;
    };
    explicit ScriptedSocial(engine::Runtime& rt) : rt(rt) {}
    engine::Runtime& rt;
    std::vector<Request> requests;

    bool IsInitialized() const override { return true; }
    void Init(std::function<void()>, std::function<void(bool)>) override {}
    void ActivateApp() override {}
    bool IsLoggedIn() const override { return false; }
    void LogIn(const std::string&, const std::string&, std::vector<std::string>,
               TokenCallback) override {}
    void SignUp(const std::string&, const std::string&, const std::string&,
                TokenCallback) override {}
    void ChangePassword(const std::string&, const std::string&, const std::string&,
                        TokenCallback) override {}
    std::optional<services::AccessToken> CurrentAccessToken() const override { return {}; }
    void LogOut() override {}
    // The callback is stored and not called, so a download stays pending until Answer. The game
    // time kept beside it lets a test measure the gap between two tries.
    void DownloadPicture(const std::string& id,
                         std::function<void(services::Result<std::string>)> done) override {
        requests.push_back({id, rt.time().time, std::move(done)});
    }
    // An answered request stays in the list, so indices never shift and the list's size counts the
    // downloads asked for so far. An index that was never requested throws.
    void Answer(std::size_t request, bool ok) {
        services::Result<std::string> result;
        if (ok)
            result.value = kPicture;
        else
            result.error = services::Error{"unavailable", "the picture server is down"};
        requests.at(request).done(std::move(result));
    }
};

struct PhotosTest : ::testing::Test {
    hometest::HomeRuntime home;
    std::shared_ptr<ScriptedSocial> social = std::make_shared<ScriptedSocial>(home.rt);
    hometest::ErrorLog errors;

    void SetUp() override {
        home.game().services.social = social;
        // This uid is the yellow seat in AddCard, which leaves red, with the picture id fb-1, as
        // the opponent on the card.
        home.game().authentication.user = services::AuthUser{"me", "Me", std::nullopt};
        home.OpenHome();
    }
    // The card of a friends room against the user with the picture of fb-1.
    quartet::ActiveGameCard& AddCard() {
        game::online::RoomData room;
        room.roomId = "room-1";
        room.NumOfPlayers = 2;
        quartet::GameData data;
        data.mode = quartet::GameSetting::FRIENDS;
        data.turn = "yellow";
        room.GameData = data.ToJson();
        room.playerInfos = {{"yellow", {"yellow", "me", "fb-me", "Me"}},
                            {"red", {"red", "them", "fb-1", "Them"}}};
        home.game().onlineController.myPlayRooms = {room};
        // The frame lets the home screen turn the replaced room list into cards before they are
        // looked up.
        home.rt.Frame();
        for (auto& child : home.Get("Content").children())
            if (auto* card = child->GetComponent<quartet::ActiveGameCard>()) return *card;
        throw std::runtime_error("no card");
    }
    static bool Shows(const engine::Image& image) {
        return image.picture && *image.picture == kPicture;
    }
};

}  // namespace

TEST_F(PhotosTest, APictureAskedForByAClosedFriendRowStillReachesTheCard) {
    engine::Object& row = home.rt.CreateObject("Row");
    row.AddComponent<engine::Image>();
    auto& bar = row.AddComponent<quartet::FriendBar>();
    bar.image = row.GetComponent<engine::Image>();
    bar.SetData({{"red", "them", "fb-1", "Them"}, std::nullopt});
    ASSERT_EQ(social->requests.size(), 1u);
    row.Destroy();  // the friends window closes before the picture comes
    // The frame lets the destruction finish, so the answer arrives with no row left to take it.
    home.rt.Frame();
    social->Answer(0, true);

    quartet::ActiveGameCard& card = AddCard();
    home.rt.Advance(2);
    EXPECT_TRUE(Shows(*card.avatarImg)) << "the card shows the picture the row asked for";
    EXPECT_EQ(social->requests.size(), 1u) << "downloaded once";
}

TEST_F(PhotosTest, AFailedDownloadIsTriedAgainAfterLongerAndLongerWaits) {
    quartet::ActiveGameCard& card = AddCard();
    ASSERT_EQ(social->requests.size(), 1u);
    // Failure n answers request n and then waits for request n + 1. Three failures therefore leave
    // four requests, the last at index 3 still unanswered.
    for (std::size_t failure = 0; failure < 3; ++failure) {
        social->Answer(failure, false);
        ASSERT_TRUE(home.rt.RunUntil([&] { return social->requests.size() > failure + 1; }, 30))
            << "retry " << failure + 1;
        EXPECT_FALSE(card.avatarImg->picture);
    }
    // Waits of about 1, 2 and 4 seconds (the card looks once a second).
    for (std::size_t i = 1; i < 4; ++i) {
        // A request is answered as soon as it is seen, so the gap between two requests is the wait
        // itself. For i = 3 the plan is 4 seconds and the gap may be 4 to 5.1: up to a second
        // until the card looks again, and a little slack.
        const double wait = social->requests[i].at - social->requests[i - 1].at;
        const double planned = game::online::PhotoCache::RetryDelay(int(i));
        EXPECT_GE(wait, planned) << "retry " << i;
        EXPECT_LE(wait, planned + 1.1) << "retry " << i;
    }
    social->Answer(3, true);
    home.rt.Advance(1.1);
    EXPECT_TRUE(Shows(*card.avatarImg));
    // Long enough to catch even a fourth retry, which would be planned after 8 seconds.
    home.rt.Advance(10);
    EXPECT_EQ(social->requests.size(), 4u) << "no download once the picture is here";
}

TEST(PhotoCacheTest, TheWaitDoublesUpToFiveMinutes) {
    using game::online::PhotoCache;
    struct Case {
        int failures;
        double delay;
    };
    // The wait is 2^(n-1) seconds: 256 after nine failures, while the tenth would give 512 and is
    // cut to 300. Forty failures would give 2^39, too large for a 32-bit int, and must still yield
    // the cap.
    for (const Case& c :
         {Case{1, 1}, Case{2, 2}, Case{3, 4}, Case{9, 256}, Case{10, 300}, Case{40, 300}})
        EXPECT_DOUBLE_EQ(PhotoCache::RetryDelay(c.failures), c.delay) << c.failures;
}
