#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

#include "HomeTestKit.hpp"
#include "engine/Graphics.hpp"
#include "engine/Widgets.hpp"
#include "game/home/ActiveGameCard.hpp"
#include "game/home/HomeController.hpp"
#include "game/scenes/GameScene.hpp"
#include "rules/Board.hpp"
#include "game/home/NeumorphText.hpp"
#include "game/home/Toast.hpp"

namespace {

using quartet::ActiveGameCard;
using quartet::DiceData;
using quartet::GameData;
using quartet::GameSetting;
using Side = GameSetting::SideSetting;

// A match of the given mode with two sides, `turn` to throw and red already finished.
GameData Snapshot(int mode, std::optional<std::string> turn) {
    GameData data;
    data.mode = mode;
    data.turn = std::move(turn);
    data.nextTurn = "blue";
    data.thisUserColor = "green";
    for (const char* colour : {"green", "blue"}) {
        DiceData side;
        side.isPlaying = true;
        side.color = colour;
        side.driver = std::string(colour) == "green" ? Side::LOCAL : Side::AUTO;
        for (int i = 0; i < 4; ++i)
            side.pieces[std::string(colour) + "Piece" + std::to_string(i)] = {
                std::string(colour) + "Piece" + std::to_string(i), 10 + i, 0, 0};
        data.sides[colour] = side;
    }
    data.ranking = {"red"};
    return data;
}

struct CardsTest : ::testing::Test {
    hometest::HomeRuntime home;
    // Looks the cards up afresh through the controller, since opening the home screen again
    // replaces them. The order is that of the children, which is the drawing order and not
    // necessarily left to right.
    std::vector<ActiveGameCard*> Cards() {
        std::vector<ActiveGameCard*> cards;
        auto& controller = *home.Get("Canvas").GetComponent<quartet::HomeController>();
        for (auto& child : controller.activeGamesParent->children())
            cards.push_back(child->GetComponent<ActiveGameCard>());
        return cards;
    }
    // Finds a card by the mode name it displays and gives null when there is none, so callers
    // should check before they tap.
    ActiveGameCard* CardFor(const std::string& modeName) {
        for (ActiveGameCard* card : Cards())
            if (card->modeText->text == modeName) return card;
        return nullptr;
    }
    // Takes raw text and not a GameData, so that damaged snapshots can be stored the same way as
    // good ones.
    void Store(int mode, const std::string& text) {
        home.rt.settings().SetString("gameData" + std::to_string(mode), text);
    }
};

}  // namespace

TEST_F(CardsTest, NoSavedMatchesShowNoCards) {
    home.OpenHome();
    EXPECT_TRUE(Cards().empty());
}

TEST_F(CardsTest, BothSavedLocalMatchesShowACardEachTheComputerOneFirst) {
    Store(GameSetting::LOCAL, Snapshot(GameSetting::LOCAL, "green").ToJson());
    Store(GameSetting::COMPUTER, Snapshot(GameSetting::COMPUTER, "blue").ToJson());
    home.OpenHome();
    auto cards = Cards();
    ASSERT_EQ(cards.size(), 2u);
    // The carousel may change the drawing order; the cards lie left to right as added.
    std::sort(cards.begin(), cards.end(), [](auto* a, auto* b) {
        return a->object().localPosition().x < b->object().localPosition().x;
    });
    EXPECT_EQ(cards[0]->gameData.mode, GameSetting::COMPUTER);
    EXPECT_EQ(cards[1]->gameData.mode, GameSetting::LOCAL);
    for (ActiveGameCard* card : cards) {
        EXPECT_EQ(card->modeText->text, GameSetting::modeNames[std::size_t(card->gameData.mode)]);
        EXPECT_EQ(card->turnText->text, "Continue");
        EXPECT_EQ(card->turnText->object().GetChild(0).GetComponent<engine::Text>()->text,
                  "Continue");
        EXPECT_EQ(card->turnSignal->color, ActiveGameCard::GO_GREEN);
    }
    EXPECT_NE(cards[0]->object().localPosition().x, cards[1]->object().localPosition().x);
}

TEST_F(CardsTest, ADamagedSnapshotShowsNoCardLogsAnErrorAndKeepsTheStoredText) {
    const std::string damaged[] = {
        "{\"md\":0,\"t\":\"red\"",                       // cut short
        "not a snapshot",                                // not JSON
        "{\"md\":\"zero\"}",                             // wrong type
        "{\"md\":0,\"dM\":{\"red\":{\"pM\":[1,2]}}}",    // pieces not a map
        Snapshot(GameSetting::LOCAL, "green").ToJson(),  // another mode's match
    };
    for (const std::string& text : damaged) {
        SCOPED_TRACE(text);
        hometest::ErrorLog errors;
        Store(GameSetting::COMPUTER, text);
        Store(GameSetting::LOCAL, Snapshot(GameSetting::LOCAL, "green").ToJson());
        home.OpenHome();
        home.rt.Advance(1);
        ASSERT_EQ(Cards().size(), 1u) << "the readable match still shows";
        EXPECT_EQ(Cards()[0]->gameData.mode, GameSetting::LOCAL);
        ASSERT_EQ(errors.lines.size(), 1u);
        EXPECT_NE(errors.lines[0].find("gameData0"), std::string::npos);
        EXPECT_EQ(home.rt.settings().GetString("gameData0"), text);
    }
}

// A saved match that reads but cannot stand on the board is refused like an unreadable one:
// no card, its text kept as it is.
TEST_F(CardsTest, ASavedMatchTheBoardCannotHoldShowsNoCardAndIsKept) {
    std::string error;
    const auto board = quartet::LoadCheckedBoard(quartet::BoardData::DefaultPath(), error);
    ASSERT_TRUE(board) << error;
    const auto rules =
        std::make_shared<const quartet::rules::Board>(*quartet::rules::Board::From(*board, error));
    home.game().rulesBoard = rules;
    auto onBoard = [&rules](const std::function<void(GameData&)>& damage) {
        GameData data;
        data.mode = GameSetting::COMPUTER;
        data.turn = "green";
        for (const char* colour : {"green", "blue"}) {
            DiceData& side = data.sides[colour];
            side.isPlaying = true;
            side.color = colour;
            side.driver = Side::AUTO;
            for (int i = 1; i <= 4; ++i) {
                const std::string name = std::string(colour) + " " + std::to_string(i);
                const int piece = (std::string(colour) == "green" ? 4 : 12) + i - 1;
                side.pieces[name] = {name, rules->Yard(piece), 0, 0};
            }
        }
        damage(data);
        return data.ToJson();
    };
    const std::string damaged[] = {
        onBoard([](GameData& d) { d.sides["green"].pieces["green 1"].cellIndex = 0; }),  // no cell there
        onBoard([](GameData& d) { d.turn = "red"; }),  // on turn, but not in the match
    };
    for (const std::string& text : damaged) {
        SCOPED_TRACE(text);
        hometest::ErrorLog errors;
        Store(GameSetting::COMPUTER, text);
        home.OpenHome();
        EXPECT_TRUE(Cards().empty());
        ASSERT_EQ(errors.lines.size(), 1u);
        EXPECT_NE(errors.lines[0].find("cannot be resumed"), std::string::npos) << errors.lines[0];
        EXPECT_EQ(home.rt.settings().GetString("gameData0"), text);
    }
    Store(GameSetting::COMPUTER, onBoard([](GameData&) {}));
    home.OpenHome();
    EXPECT_EQ(Cards().size(), 1u) << "the same match, undamaged, shows";
}

TEST_F(CardsTest, TheTimeAfterASavedMatchBecameUnreadableThePlayerIsToldOnce) {
    Store(GameSetting::COMPUTER, "not a snapshot");
    auto toastText = [&] {
        return home.Get("Toast").GetChild(0).GetComponent<engine::Text>()->text;
    };
    // The toast is looked up at each call, because the second opening builds the screen anew. An
    // alpha above 0 means that it is visible.
    auto toastShown = [&] { return home.Get("Toast").GetComponent<quartet::Toast>()->textColor.a; };
    home.OpenHome();
    EXPECT_EQ(toastText(), "A saved match could not be read and is not shown.");
    EXPECT_GT(toastShown(), 0);
    // Long enough for the first toast to fade out, so an alpha above 0 after the next opening
    // could only come from a second message.
    home.rt.Advance(5);
    home.OpenHome();
    home.rt.Frame();
    EXPECT_EQ(toastShown(), 0) << "told once in this run";
}

// The snapshot must arrive whole as the current game data, and also be spread over the live state:
// turn, ranking, the sides that play and their drivers. Red and yellow are absent from the
// snapshot's sides, so they must not play.
TEST_F(CardsTest, TappingACardResumesItsMatchInTheMatchScene) {
    const GameData saved = Snapshot(GameSetting::COMPUTER, "blue");
    Store(GameSetting::COMPUTER, saved.ToJson());
    home.OpenHome();
    ActiveGameCard* card = CardFor("Computer");
    ASSERT_NE(card, nullptr);
    // The tap returns the object that took it, which shows that nothing lies over the card.
    ASSERT_EQ(home.rt.TapObject(card->object()), &card->object());
    home.rt.Frame();
    EXPECT_EQ(home.rt.sceneName(), "GameScene");
    EXPECT_EQ(home.matchScenesBuilt, 1);
    ASSERT_TRUE(home.game().gameSetting.currentGameData.has_value());
    EXPECT_EQ(*home.game().gameSetting.currentGameData, saved);
    EXPECT_FALSE(home.game().gameSetting.newGame);
    EXPECT_EQ(home.game().gameSetting.mode, GameSetting::COMPUTER);
    EXPECT_EQ(home.game().diceController.turn, "blue");
    EXPECT_EQ(home.game().diceController.nextTurn, "blue");
    EXPECT_EQ(home.game().gameSetting.rankingList, std::vector<std::string>{"red"});
    EXPECT_TRUE(home.game().gameSetting.playingMap["green"]);
    EXPECT_TRUE(home.game().gameSetting.playingMap["blue"]);
    EXPECT_FALSE(home.game().gameSetting.playingMap["red"]);
    EXPECT_FALSE(home.game().gameSetting.playingMap["yellow"]);
    EXPECT_EQ(home.game().gameSetting.sideSetting.modeMap["green"], Side::LOCAL);
    EXPECT_EQ(home.game().gameSetting.sideSetting.modeMap["blue"], Side::AUTO);
}

TEST_F(CardsTest, AResumedMatchKeepsTheUsersColourSoTheBoardStaysTurnedTowardsIt) {
    GameData saved = Snapshot(GameSetting::COMPUTER, "green");
    saved.thisUserColor = "green";
    Store(GameSetting::COMPUTER, saved.ToJson());
    home.game().gameSetting.thisUserColor.reset();  // as after a restart
    home.OpenHome();
    home.rt.TapObject(CardFor("Computer")->object());
    home.rt.Frame();
    ASSERT_EQ(home.rt.sceneName(), "GameScene");
    EXPECT_EQ(home.game().gameSetting.thisUserColor, "green");
}

// Both taps fall before the frame that changes the scene. The first one must therefore turn the
// button off at once, or the second would start the match again.
TEST_F(CardsTest, ATappedCardTakesNoSecondTap) {
    Store(GameSetting::LOCAL, Snapshot(GameSetting::LOCAL, "green").ToJson());
    home.OpenHome();
    ActiveGameCard* card = CardFor("Pass-&-Play");
    ASSERT_NE(card, nullptr);
    home.rt.TapObject(card->object());
    EXPECT_FALSE(card->object().GetComponent<engine::Button>()->interactable);
    home.rt.TapObject(card->object());
    home.rt.Frame();
    EXPECT_EQ(home.matchScenesBuilt, 1);
}

TEST_F(CardsTest, ASnapshotWithoutATurnResumesWithYellowToThrow) {
    Store(GameSetting::LOCAL, Snapshot(GameSetting::LOCAL, std::nullopt).ToJson());
    home.OpenHome();
    home.rt.TapObject(CardFor("Pass-&-Play")->object());
    home.rt.Frame();
    EXPECT_EQ(home.game().diceController.turn, "yellow");
    EXPECT_EQ(home.game().gameSetting.sideSetting.modeMap["blue"], Side::AUTO)
        << "each side keeps its stored driver";
}

TEST_F(CardsTest, AnOfflineSideSavedAsOnlineIsPlayedByAPersonNotWaitedFor) {
    GameData saved = Snapshot(GameSetting::COMPUTER, "green");
    saved.sides["blue"].driver = Side::ONLINE;
    Store(GameSetting::COMPUTER, saved.ToJson());
    home.OpenHome();
    home.rt.TapObject(CardFor("Computer")->object());
    home.rt.Frame();
    ASSERT_EQ(home.rt.sceneName(), "GameScene");
    EXPECT_EQ(home.game().gameSetting.sideSetting.modeMap["blue"], Side::LOCAL);
    EXPECT_EQ(home.game().gameSetting.sideSetting.modeMap["green"], Side::LOCAL);
}

// The file breaks off in the middle of a value, so not even the coins before the break are used:
// the balance shown is the default 100 and not 70. The damaged text is kept in a file of its own
// beside the settings.
TEST_F(CardsTest, ADamagedSettingsFileStillOpensTheHomeScreenAndKeepsItsText) {
    // The process id keeps test runs that go on at the same time out of each other's folder.
    const auto dir = std::filesystem::temp_directory_path() /
                     ("quartet-damaged-settings-test-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const auto file = dir / "settings.json";
    const std::string damaged = "{\"coins\": 70, \"gameData0\": \"{\\\"md\\\":0";
    // The unnamed stream closes at the end of this statement, so the text is on disk before the
    // store reads it.
    std::ofstream(file) << damaged;
    {
        hometest::ErrorLog errors;
        // Replaces the store under a runtime that already exists, so it has to happen before the
        // home screen opens and reads from it.
        home.rt.settings() = engine::SettingsStore(file);
        home.OpenHome();
        // Opening a window shows that the screen still responds and is not merely drawn.
        home.TapAndSettle("SettingsBtn");
        home.rt.Advance(1);
        EXPECT_TRUE(Cards().empty());
        EXPECT_EQ(home.Get("CoinsText").GetComponent<engine::Text>()->text, "100");
        ASSERT_FALSE(errors.lines.empty());
        EXPECT_NE(errors.lines[0].find("corrupt"), std::string::npos);
        auto& toast = *home.Get("Toast").GetComponent<quartet::Toast>();
        EXPECT_EQ(home.Get("Toast").GetChild(0).GetComponent<engine::Text>()->text,
                  "Your settings could not be read.\nThe game starts from its defaults.");
        EXPECT_GT(toast.textColor.a, 0) << "the player is told";
        home.rt.Advance(5);
        home.OpenHome();
        home.rt.Frame();
        EXPECT_EQ(home.Get("Toast").GetComponent<quartet::Toast>()->textColor.a, 0)
            << "and told only once";
    }
    // The background writer may still be saving into the folder the test removes.
    home.rt.settings().Flush();
    std::ifstream aside(dir / "settings.json.corrupt");
    const std::string kept((std::istreambuf_iterator<char>(aside)), {});
    // Byte for byte the text written above, so nothing was repaired or dropped on the way.
    EXPECT_EQ(kept, damaged);
    std::filesystem::remove_all(dir);
}
