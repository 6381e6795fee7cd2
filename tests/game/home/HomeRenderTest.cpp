#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "HomeTestKit.hpp"
#include "engine/FocusNavigator.hpp"
#include "engine/Widgets.hpp"
#include "engine/sdl/FrontEnd.hpp"
#include "game/art/GameArt.hpp"
#include "game/board/GameSetting.hpp"
#include "game/home/ActiveGameCard.hpp"
#include "game/scenes/UiKit.hpp"

namespace {

// The home screen drawn into memory at the default window size.
struct HomeRenderTest : ::testing::Test {
    hometest::HomeRuntime home;
    engine::sdl::FrontEnd front{
        home.rt, {.width = 540, .height = 960, .headless = true, .audio = false, .software = true, .art = quartet::art::GameArt()}};

    void SetUp() override { home.OpenHome(); }
    engine::Color At(engine::Vec2 canvas) {
        // Draws on every call, so a reading shows the current state and not the frame of an
        // earlier one.
        front.Draw();
        const engine::Vec2 p = front.mapping().ToWindow(canvas);
        return front.PixelAt(int(p.x), int(p.y));
    }
    // The sum of the three channel differences, from 0 to 3 for channels between 0 and 1. Alpha is
    // left out.
    static float Distance(engine::Color a, engine::Color b) {
        return std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b);
    }
    /// Whether `pixel` is nearer to `colour` than to the window's surface.
    static bool Shows(engine::Color pixel, engine::Color colour) {
        return Distance(pixel, colour) < Distance(pixel, quartet::ui::Palette::surface);
    }
};

}  // namespace

TEST_F(HomeRenderTest, TheToastDarkensItsStripWhileShownAndLeavesNoTraceAfterItsFade) {
    const engine::Vec2 strip{-300, -785};
    const engine::Color before = At(strip);
    home.rt.Tap("FriendsBtn");
    home.rt.Frame();
    const engine::Color shown = At(strip);
    // The three channels together must fall by more than 0.6, well clear of small drawing
    // differences.
    EXPECT_LT(shown.r + shown.g + shown.b, before.r + before.g + before.b - 0.6f);
    // The toast stays for 2 seconds and fades over 130 frames at 60 a second, about 2.17 seconds.
    // The last 0.2 is a margin.
    home.rt.Advance(2.0 + 130.0 / 60 + 0.2);
    EXPECT_LT(Distance(At(strip), before), 0.02f);
}

TEST_F(HomeRenderTest, TheChosenColourIsRingedInItsColourAndOnlyIt) {
    home.TapAndSettle("ComputerBtn");
    // The colour toggles lie in a row at y = -100, 190 apart; the ring shows left of the pawn.
    auto ringOf = [&](int index) { return At({-285.f + 190.f * float(index) - 42.f, -75}); };
    const char* colours[] = {"red", "green", "yellow", "blue"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Shows(ringOf(i), quartet::ui::SideColor(colours[i])), i == 2) << colours[i];
    home.rt.Tap("RedToggle");
    home.rt.Frame();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Shows(ringOf(i), quartet::ui::SideColor(colours[i])), i == 0) << colours[i];
}

TEST(HomeCarouselTest, EachStopCentresACardAndATapThereResumesThatMatch) {
    struct Case {
        float position;
        int resumedMode;
    };
    for (const Case& c :
         {Case{0.f, quartet::GameSetting::COMPUTER}, Case{1.f, quartet::GameSetting::LOCAL}}) {
        hometest::HomeRuntime home;
        engine::sdl::FrontEnd front{
            home.rt,
            {.width = 540, .height = 960, .headless = true, .audio = false, .software = true, .art = quartet::art::GameArt()}};
        for (int mode : {quartet::GameSetting::COMPUTER, quartet::GameSetting::LOCAL}) {
            quartet::GameData data;
            data.mode = mode;
            data.turn = "red";
            home.rt.settings().SetString("gameData" + std::to_string(mode), data.ToJson());
        }
        home.OpenHome();
        home.Get("Carousel")
            .GetComponent<engine::ScrollView>()
            ->SetHorizontalNormalizedPosition(c.position);
        front.Draw();  // lays the scrolled content out
        home.rt.Advance(0.2);
        front.Draw();
        ASSERT_NE(home.rt.TapAt(home.Get("Carousel").position()), nullptr) << c.position;
        home.rt.Frame();
        EXPECT_EQ(home.rt.sceneName(), "GameScene") << c.position;
        EXPECT_EQ(home.game().gameSetting.mode, c.resumedMode) << c.position;
    }
}

namespace {

// A room of `players` seats, the user's own "yellow" among them, and `turn` to throw.
game::online::RoomData Room(const std::string& id, std::vector<std::string> seats,
                            std::optional<std::string> turn) {
    game::online::RoomData room;
    room.roomId = id;
    room.NumOfPlayers = std::int32_t(seats.size());
    room.State = game::online::RoomData::ONGOING;
    room.Timestamp = "2027-01-0" + std::to_string(id.size() % 9 + 1) + "T10:00:00Z";
    quartet::GameData data;
    data.mode = quartet::GameSetting::FRIENDS;
    data.turn = std::move(turn);
    room.playerInfos.emplace();
    for (const std::string& colour : seats) {
        quartet::DiceData side;
        side.isPlaying = true;
        side.color = colour;
        data.sides[colour] = side;
        (*room.playerInfos)[colour] = {colour, colour == "yellow" ? "me" : "uid-" + colour,
                                       std::nullopt, "Player " + colour};
    }
    room.GameData = data.ToJson();
    return room;
}

// The home screen of a signed-in player with both local matches saved and online rooms.
struct CarouselRender : ::testing::Test {
    hometest::HomeRuntime home;
    engine::sdl::FrontEnd front{home.rt,
                                {.width = 540,
                                 .height = 960,
                                 .headless = true,
                                 .audio = false,
                                 .software = true,
                                 .art = quartet::art::GameArt()}};

    void Open(const std::vector<game::online::RoomData>& rooms) {
        engine::Logger::SetStderrLevel(engine::LogLevel::Off);  // the rooms are not listened to
        for (int mode : {quartet::GameSetting::COMPUTER, quartet::GameSetting::LOCAL}) {
            quartet::GameData data;
            data.mode = mode;
            data.turn = "red";
            home.rt.settings().SetString("gameData" + std::to_string(mode), data.ToJson());
        }
        home.game().authentication.user = services::AuthUser{"me", "Me", std::nullopt};
        home.game().onlineController.myPlayRooms = rooms;
        home.OpenHome();
    }
    engine::ScrollView& Scroll() {
        return *home.Get("Carousel").GetComponent<engine::ScrollView>();
    }
    std::vector<engine::Object*> CardsLeftToRight() {
        std::vector<engine::Object*> cards;
        for (auto& child : home.Get("Content").children()) cards.push_back(child.get());
        std::sort(cards.begin(), cards.end(),
                  [](auto* a, auto* b) { return a->localPosition().x < b->localPosition().x; });
        return cards;
    }
};

}  // namespace

TEST_F(CarouselRender, FourCardsEachCentredAtFullSizeAtTheirStopOverTheOthers) {
    Open({Room("room-a", {"yellow", "red"}, "red"),
          Room("room-bb", {"yellow", "red", "green"}, "yellow")});
    const auto cards = CardsLeftToRight();
    ASSERT_EQ(cards.size(), 4u);
    EXPECT_FALSE(home.rt.Find("NoMatches")) << "the empty-list text hides behind cards";
    const float centre = home.Get("Carousel").position().x;
    for (std::size_t i = 0; i < cards.size(); ++i) {
        SCOPED_TRACE("stop " + std::to_string(i));
        Scroll().SetHorizontalNormalizedPosition(float(i) / 3.f);
        front.Draw();
        home.rt.Advance(1.5);  // released: it snaps to the stop and stays there
        front.Draw();
        EXPECT_NEAR(cards[i]->position().x, centre, 2) << "centred";
        EXPECT_NEAR(cards[i]->localScale().x, 1.3f, 0.01f) << "at full size";
        EXPECT_EQ(home.rt.HitTest(home.Get("Carousel").position()), cards[i]) << "on top";
        for (engine::Object* other : cards) {
            if (other == cards[i]) continue;
            EXPECT_LT(other->localScale().x, 1.f);
        }
    }
}

TEST_F(CarouselRender, AnOnlineCardShowsItsRoomsSidesWithTheRingUnderTheOneOnTurn) {
    Open({Room("room-a", {"yellow", "red"}, "red"),
          Room("room-bb", {"yellow", "red", "green"}, "yellow")});
    struct Case {
        const char* room;
        std::vector<std::string> sides;
        std::string turn;
    };
    for (const Case& c : {Case{"room-a", {"red", "yellow"}, "red"},
                          Case{"room-bb", {"red", "green", "yellow"}, "yellow"}}) {
        SCOPED_TRACE(c.room);
        quartet::ActiveGameCard* card = nullptr;
        for (auto& child : home.Get("Content").children())
            if (auto* each = child->GetComponent<quartet::ActiveGameCard>();
                each && each->roomId == c.room)
                card = each;
        ASSERT_NE(card, nullptr);
        for (std::size_t i = 0; i < 4; ++i) {
            const std::string& colour = quartet::GameSetting::colors[i];
            const bool side = std::count(c.sides.begin(), c.sides.end(), colour) > 0;
            EXPECT_EQ(card->sidePawns[i]->object().activeSelf(), side) << colour;
            if (colour != c.turn) continue;
            EXPECT_TRUE(card->turnRing->activeSelf());
            EXPECT_EQ(card->turnRing->localPosition().x,
                      card->sidePawns[i]->object().localPosition().x)
                << "the ring is under " << colour;
        }
    }
}

TEST_F(HomeRenderTest, TheKeyboardFocusIsRingedInTheAccentColourAndEnterChoosesIt) {
    auto& focus = *home.Get("KeyboardFocus").GetComponent<engine::FocusNavigator>();
    engine::Object& local = home.Get("LocalBtn");
    // The right edge of the pass-and-play button, where the ring lies once it has the focus.
    auto ringed = [&] {
        front.Draw();
        for (float x = 250 + 225; x <= 250 + 260; x += 1)
            if (Shows(At({x, -250}), quartet::ui::Palette::accent)) return true;
        return false;
    };
    EXPECT_FALSE(ringed()) << "no ring before a key";
    ASSERT_EQ(home.rt.Find("PlayBtn"), nullptr) << "the options are closed";
    for (std::size_t i = 0; i < focus.Candidates().size(); ++i) {
        home.rt.input().keysDown.insert(engine::Key::Tab);
        home.rt.Frame();
        if (focus.focused() && &focus.focused()->object() == &local) break;
    }
    ASSERT_TRUE(focus.focused() && &focus.focused()->object() == &local);
    EXPECT_TRUE(ringed());
    home.rt.input().keysDown.insert(engine::Key::Enter);
    home.rt.Advance(0.3);
    EXPECT_NE(home.rt.Find("PlayBtn"), nullptr) << "Enter opened the pass-and-play options";
}
