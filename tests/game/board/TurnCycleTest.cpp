// The turn cycle: lost throws and their stamps, extra turns, the help throw, the prison
// transfer, passing the turn over finished sides, and the notice of an online turn.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "BoardTestKit.hpp"
#include "rules/Rules.hpp"
#include "game/online/RoomTurns.hpp"
#include "game/online/PushedRooms.hpp"
#include "services/InMemoryLocalNotifications.hpp"

namespace {

using namespace boardtest;

TEST(TurnCycle, AThrowNoPieceCanUseIsLostWithTheRightStamp) {
    struct Case {
        const char* what;
        Position position;
        int value;
        std::string stamp;
        std::string turnAfter;
    };
    Position allHome;
    Position nearlyDone;
    // Negative places count from the end of the path, so three pieces have arrived and red 1 is
    // one step short. A six is too far for it, which leaves the throw without a use.
    nearlyDone.at = {{"red 1", PathCell("red", -2)},
                     {"red 2", PathCell("red", -1)},
                     {"red 3", PathCell("red", -1)},
                     {"red 4", PathCell("red", -1)}};
    // The same position as the first case but with an extra turn held, so the different stamp and
    // the turn staying with red come from that alone.
    Position holdingExtra = allHome;
    holdingExtra.extraTurn = {{"red", true}};
    // The stamp tells whether the side throws again. A lost three passes the turn to yellow; a
    // lost six, or a three with an extra turn in hand, leaves it with red.
    const Case cases[] = {
        {"a three with everything at home", allHome, 3, "Try next time!", "yellow"},
        {"a six nothing can use", nearlyDone, 6, "Try again!", "red"},
        {"a three while an extra turn is held", holdingExtra, 3, "Try again!", "red"},
    };
    for (const auto& c : cases) {
        Match match;
        match.Load(c.position);
        match.Throw(c.value);
        match.Advance(1.5);
        EXPECT_EQ(match.Stamps("red"), std::vector<std::string>{c.stamp}) << c.what;
        EXPECT_EQ(match.game().diceController.turn, c.turnAfter) << c.what;
        EXPECT_EQ(match.Dice("red").outcome, 0) << c.what;
        const std::string saved = match.runtime().settings().GetString("gameData1");
        // The outcome follows directly after the colour in a side's saved text, so this finds
        // red's own value. If the lost throw were still saved, loading the match would play it
        // again.
        EXPECT_NE(saved.find("\"c\":\"red\",\"o\":0,"), std::string::npos)
            << c.what << ": the lost throw is not saved";
    }
}

TEST(TurnCycle, AfterThreeThrowsWithEveryPieceHomeOnlyFiveOrSixComes) {
    Match match;
    match.Load(Position{});
    // A tap with the count at 3 and each piece at home is the case that limits the die. Afterwards
    // the count is 1 for a six and 2 for a five, so the help does not come again on the very next
    // throw.
    DiceController& red = match.Dice("red");
    std::set<int> seen;
    for (int i = 0; i < 60; ++i) {
        // Set again in each round, because the throw itself changes the count.
        red.clickCount = 3;
        match.runtime().TapObject(red.object());
        ASSERT_GT(red.outcome, 0);
        seen.insert(red.outcome);
        EXPECT_EQ(red.clickCount, red.outcome == 6 ? 1 : 2);
        // Stops what the throw has started, which would otherwise go on to lose it and pass the
        // turn. With the outcome and the extra turn cleared as well, the same side can be tapped
        // again without any time passing.
        red.StopAllSequences();
        red.outcome = 0;
        red.extraTurn = false;
    }
    // Comparing the whole set checks two things at once: no other face came, and both of these
    // did.
    EXPECT_EQ(seen, (std::set<int>{5, 6}));
    // Once a piece is out every throw is ordinary again.
    Match out;
    Position position;
    position.at = {{"red 1", PathCell("red", 3)}};
    out.Load(position);
    DiceController& side = out.Dice("red");
    seen.clear();
    for (int i = 0; i < 60; ++i) {
        // The count is still forced to 3, so the piece on the path is the only thing that can
        // switch the help off.
        side.clickCount = 3;
        out.runtime().TapObject(side.object());
        seen.insert(side.outcome);
        side.StopAllSequences();
        side.outcome = 0;
    }
    EXPECT_EQ(seen.size(), 6u);
}

TEST(TurnCycle, AnUnusableThrowGoesToTheSideHoldingEveryCapturedPiece) {
    Match match;
    Position position;
    position.sides = {"red", "green", "yellow"};
    // A three cannot free red 1 or bring a piece out of the yard, so red has no move. Yellow holds
    // red's only captured piece and has a piece on the path, so the throw goes to yellow, which
    // walks from place 4 to place 7.
    position.at = {{"red 1", PrisonOf("yellow", "red")}, {"yellow 1", PathCell("yellow", 4)}};
    match.Load(position);
    match.Throw(3);
    match.Settle();
    match.Advance(3);
    match.Settle();
    ASSERT_EQ(match.Events("transfer").size(), 1u);
    EXPECT_EQ(match.Events("transfer")[0]["to"], "yellow");
    EXPECT_EQ(match.Stamps("red"), std::vector<std::string>{"TRANSFERRED"});
    EXPECT_EQ(match.CellOf("yellow 1"), PathCell("yellow", 7)) << "yellow played the three";
    // Green follows red in the order of play. Going on from yellow, which only played the
    // handed-over throw, would give red the turn again and skip green.
    EXPECT_EQ(match.game().diceController.turn, "green") << "play resumes after the thrower";
}

TEST(TurnCycle, ThrowsAreLostWhenThePrisonersHaveTwoHoldersOrTheHolderFinished) {
    struct Case {
        const char* what;
        Position position;
    };
    // Red's prisoners are split between yellow and green, so no single side holds them all and
    // there is nobody to hand the throw to.
    Position twoHolders;
    twoHolders.sides = {"red", "green", "yellow"};
    twoHolders.at = {{"red 1", PrisonOf("yellow", "red")}, {"red 2", PrisonOf("green", "red")}};
    Position finished;
    finished.sides = {"red", "green", "yellow"};
    finished.ranking = {"yellow"};
    finished.at = {{"red 1", PrisonOf("yellow", "red")}};
    // Yellow stands in the ranking and has its four pieces at the end of the path, so the position
    // agrees with itself and is not refused on loading.
    for (const char* name : {"yellow 1", "yellow 2", "yellow 3", "yellow 4"})
        finished.at[name] = PathCell("yellow", -1);
    for (const Case& c : {Case{"two holders", twoHolders}, Case{"finished holder", finished}}) {
        Match match;
        match.Load(c.position);
        match.Throw(3);
        match.Advance(1.5);
        EXPECT_TRUE(match.Events("transfer").empty()) << c.what;
        // Without a receiver the throw is lost like any other: the usual stamp, and the turn goes
        // to green, the next side after red.
        EXPECT_EQ(match.Stamps("red"), std::vector<std::string>{"Try next time!"}) << c.what;
        EXPECT_EQ(match.game().diceController.turn, "green") << c.what;
    }
}

TEST(TurnCycle, ATransferredThrowThatCannotBeUsedIsNotSentOn) {
    Match match;
    Position position;
    position.sides = {"red", "green", "yellow"};
    // Red and yellow hold a piece of each other. Yellow cannot use the three either, and by the
    // same rule its holder would be red, so without a limit the throw would go back and forth
    // between them.
    position.at = {{"red 1", PrisonOf("yellow", "red")}, {"yellow 1", PrisonOf("red", "yellow")}};
    match.Load(position);
    match.Throw(3);
    match.Advance(4);
    // One transfer only: yellow loses the throw with its own stamp, and the turn goes on to green,
    // counted from red, who threw it.
    EXPECT_EQ(match.Events("transfer").size(), 1u);
    EXPECT_EQ(match.Stamps("yellow"), std::vector<std::string>{"Try next time!"});
    EXPECT_EQ(match.game().diceController.turn, "green");
}

TEST(TurnCycle, AComputerSideThrowsOnceASecondAfterItMayOrWhenTheAnimationHoldingItEnds) {
    struct Case {
        const char* what;
        double animatingFor;  // seconds from the start during which an animation runs
        double throwsAt;      // seconds from the start
    };
    const Case cases[] = {
        {"a free die", 0, 1.0},
        {"an animation past the second", 1.7, 1.7},
    };
    // Two and a half frames at 60 a second are about 0.042 seconds, enough for the throw to fall
    // on a following frame but far less than a second delay would take.
    constexpr double kLate = 2.5 / 60;  // the throw comes at the next frame with a fixed step
    for (const auto& c : cases) {
        Match match;
        GameData data = Position{}.Data();
        data.sides["red"].driver = GameSetting::SideSetting::AUTO;
        // With allLocal off, red stays with the AUTO driver set above and throws without a tap.
        match.LoadOnly(data, GameSetting::CLASSIC_RULE, /*allLocal=*/false);
        engine::Runtime& runtime = match.runtime();
        const double start = runtime.time().time;
        match.game().gameController.animating = c.animatingFor > 0;
        std::size_t mostPending = 0;
        const bool thrown = runtime.RunUntil(
            [&] {
                if (runtime.time().time - start >= c.animatingFor)
                    match.game().gameController.animating = false;
                mostPending = std::max(mostPending, runtime.scheduler().pendingCalls());
                return !match.Events("throw").empty();
            },
            3);
        ASSERT_TRUE(thrown) << c.what;
        // The second of waiting runs on during the animation. In the case of 1.7 the throw is
        // already due when the animation ends, so it comes at 1.7 and not at 2.7.
        EXPECT_NEAR(runtime.time().time - start, c.throwsAt, kLate) << c.what;
        // While the animation holds the throw back, the side must not schedule a new call on each
        // frame, or several throws would come at once when it ends.
        EXPECT_EQ(mostPending, 1u) << c.what << ": one delayed throw per decision";
        match.Advance(0.9);
        EXPECT_EQ(match.Events("throw").size(), 1u) << c.what;
    }
}

TEST(TurnCycle, TheNextTurnSkipsSidesThatDoNotPlayOrHaveFinished) {
    Match match;
    Position position;
    position.sides = {"red", "yellow", "blue"};
    position.ranking = {"yellow"};
    match.Load(position);
    using rules::Color;
    // Reads the position anew on each call, so the change to the ranking further down is seen.
    const auto next = [&](std::optional<Color> from) {
        return rules::NextSide(match.gc->CurrentPosition(), from);
    };
    // From red the search passes green, which does not play, and yellow, which has finished, and
    // stops at blue. From blue it wraps round to red.
    EXPECT_EQ(next(Color::Red), Color::Blue);
    EXPECT_EQ(next(Color::Blue), Color::Red);
    match.game().gameSetting.rankingList = {"yellow", "blue"};
    // With yellow and blue finished only red is left. The search does not return the side it
    // started from, so there is no next side.
    EXPECT_EQ(next(Color::Red), std::nullopt);
    EXPECT_EQ(next(std::nullopt), std::nullopt);
}

}  // namespace

namespace {

// Remembers the turns the game told of.
struct TurnsTold : game::online::NoticeRecord {
    // Keeps each call in order, repeats included, so a turn told of twice would show in the count.
    void TurnTold(const std::string& roomId, const std::string& fingerprint) override {
        told.emplace_back(roomId, fingerprint);
    }
    void InvitationTold(const std::string&) override {}
    std::vector<std::pair<std::string, std::string>> told;
};

}  // namespace

TEST(TurnCycle, AnOnlineTurnReachingThisUserIsNoticedWhileTheWindowIsNotFocused) {
    struct Case {
        int mode;
        bool focused;
        std::size_t notices;
        bool told;  // remembered as told of, by the notice or on the screen
    };
    // A notice needs an online mode and a window without focus. With focus the user sees the turn
    // on the screen, so it counts as told of without a notice. A local match gives neither.
    for (const Case c :
         {Case{GameSetting::FRIENDS, false, 1, true}, Case{GameSetting::FRIENDS, true, 0, true},
          Case{GameSetting::LOCAL, false, 0, false}}) {
        SCOPED_TRACE(std::to_string(c.mode) + (c.focused ? " focused" : " not focused"));
        Match match;
        auto notifications = std::make_shared<services::InMemoryLocalNotifications>();
        notifications->Initialize({});
        auto record = std::make_shared<TurnsTold>();
        WorldServices services;
        services.notifications = notifications;
        services.noticeRecord = record;
        // The services go in before the match is loaded, so they are in place when the turn
        // passes.
        game::online::UseServices(match.game(), services);
        GameData data = Position{}.Data();
        data.mode = c.mode;
        data.thisUserColor = "yellow";
        match.Load(data);
        // The record keeps the turn under this room id, so it has to be set before the throw.
        match.game().currentRoomData.roomId = "room1";
        match.runtime().screen().focused = c.focused;
        match.Throw(3);  // red has nothing out: the throw is lost and the turn goes to yellow
        match.Advance(3);
        EXPECT_EQ(match.game().diceController.turn, "yellow");
        // A notice counts as delivered only once it is due, so the clock's present time is handed
        // in before the count is checked.
        notifications->DeliverDue(services::WallClock::now());
        ASSERT_EQ(notifications->delivered().size(), c.notices);
        if (c.notices) {
            EXPECT_EQ(notifications->delivered()[0].notification.Title, "It's your turn!");
        }
        ASSERT_EQ(record->told.size(), c.told ? 1u : 0u);
        if (c.told) {
            EXPECT_EQ(record->told[0].first, "room1");
            const auto saved = match.game().gameSetting.currentGameData;
            ASSERT_TRUE(saved);
            // The fingerprint has to belong to the position after the turn has passed. One taken
            // before would not match what is saved, and the same turn could be taken for a new one
            // later.
            EXPECT_EQ(record->told[0].second, game::online::TurnFingerprint(*saved))
                << "the turn as the board holds it once passed";
        }
    }
}

namespace {

// Handovers, as the board plays them: what the thrower keeps, where play resumes, and what a
// resumed match holds.
TEST(Handover, NeverGoesToASideThatHasLeftTheMatch) {
    Match match;
    Position position;
    position.sides = {"red", "green", "yellow"};
    position.at = {{"red 1", PrisonOf("yellow", "red")}};
    match.Load(position);
    // Changed after loading, so yellow leaves in the middle of the match while red 1 is still in
    // its prison. Holding the pieces is not enough to receive a throw; the side has to be playing
    // as well.
    match.game().gameSetting.playingMap["yellow"] = false;  // left, holding red 1
    match.Throw(3);
    match.Advance(1.5);
    EXPECT_TRUE(match.Events("transfer").empty());
    EXPECT_EQ(match.Stamps("red"), std::vector<std::string>{"Try next time!"});
    EXPECT_EQ(match.game().diceController.turn, "green");
}

// Runs the match until yellow holds the throw red handed over.
void UntilYellowHoldsTheHandover(Match& match) {
    // Stops on the frame where yellow takes the throw, before it is played, so tests can look at
    // the state in between. A failed ASSERT in a helper ends only the helper and not the test that
    // called it.
    match.runtime().RunUntil([&] { return match.Dice("yellow").receivedLabour; }, 5);
    ASSERT_TRUE(match.Dice("yellow").receivedLabour);
}

TEST(Handover, TakesTheThrowersExtraTurnAndKeepsAPendingNextTurn) {
    Match match;
    Position position;
    position.sides = {"red", "green", "yellow", "blue"};
    position.extraTurn = {{"red", true}};  // from a capture
    position.at = {{"red 1", PrisonOf("yellow", "red")}, {"yellow 1", PathCell("yellow", 4)}};
    match.Load(position);
    // Set by hand to stand for a handover already under way. Without it play would resume with
    // green, the side after red, so blue at the end shows that the waiting value was kept.
    match.game().diceController.nextTurn = "blue";  // an earlier handover is being played
    match.Throw(3);
    UntilYellowHoldsTheHandover(match);
    // The extra turn goes with the throw. If red kept it, red would throw again once yellow had
    // played, and blue would have to wait.
    EXPECT_FALSE(match.Dice("red").extraTurn);
    EXPECT_EQ(match.game().diceController.nextTurn, "blue");
    match.Settle();
    match.Advance(1);
    EXPECT_EQ(match.game().diceController.turn, "blue") << "no side is skipped, red throws no more";
}

TEST(Handover, TheResumedMatchHoldsTheReceiversThrowMarkedAsHandedOver) {
    Match match;
    Position position;
    position.sides = {"red", "green", "yellow"};
    position.at = {{"red 1", PrisonOf("yellow", "red")}, {"yellow 1", PathCell("yellow", 4)}};
    match.Load(position);
    match.Throw(3);
    UntilYellowHoldsTheHandover(match);
    std::string error;
    // Saved between the handover and yellow's move, the one moment when the thrower and the holder
    // of the throw are different sides.
    const auto saved = GameData::FromJson(match.SaveNow(), error);
    ASSERT_TRUE(saved) << error;
    EXPECT_EQ(saved->sides.Find("red")->heldThrow, 0) << "the thrower holds nothing";
    EXPECT_EQ(saved->sides.Find("yellow")->heldThrow, 3);
    EXPECT_EQ(saved->sides.Find("yellow")->handedOver, std::optional<bool>(true));
    // The next turn is saved as well. A resumed match could not work it out from yellow alone, as
    // the side after yellow is red and not green.
    EXPECT_EQ(saved->nextTurn, std::optional<std::string>("green"));
}

TEST(Handover, ASnapshotSaysWhetherTheHeldThrowWasHandedOverOlderOnesAreReadAsBefore) {
    struct Case {
        const char* what;
        std::optional<bool> handedOver;
        bool expected;
    };
    // The mark decides when it is there, even against a waiting next turn, as the second case
    // shows. Only without a mark does the waiting next turn stand in for it and make the throw
    // count as handed over.
    for (const Case& c : {Case{"marked handed over", true, true},
                          Case{"marked as its own", false, false},
                          Case{"older, with a next turn pending", std::nullopt, true}}) {
        Match match;
        Position position;
        position.sides = {"red", "green", "yellow"};
        position.turn = "yellow";
        position.held = {{"yellow", 3}};
        position.at = {{"yellow 1", PathCell("yellow", 4)}};
        GameData data = position.Data();
        data.nextTurn = "green";
        data.sides.Find("yellow")->handedOver = c.handedOver;
        // Yellow holds the three on its own turn in each case, so the mark is the only thing that
        // differs.
        match.LoadOnly(data);
        EXPECT_EQ(match.Dice("yellow").receivedLabour, c.expected) << c.what;
    }
}

TEST(Handover, ATapWhileTheHandedOverThrowShowsIsNoSecondThrow) {
    Match match;
    Position position;
    position.sides = {"red", "green", "yellow"};
    position.at = {{"red 1", PrisonOf("yellow", "red")}, {"yellow 1", PathCell("yellow", 4)}};
    match.Load(position);
    match.Throw(3);
    UntilYellowHoldsTheHandover(match);
    // Yellow has the turn and a throw in hand, so its die must not take another. The tap that
    // follows checks that the same holds for real input.
    EXPECT_FALSE(match.Dice("yellow").CanPlay());
    match.runtime().TapObject(match.Dice("yellow").object());
    match.Advance(1);
    match.Settle();
    // A tap that got through would add a third throw event, and yellow 1 would not end exactly
    // three places on, at 7.
    EXPECT_EQ(match.Events("throw").size(), 2u) << "red's throw and its acceptance by yellow";
    EXPECT_EQ(match.CellOf("yellow 1"), PathCell("yellow", 7));
}

}  // namespace
