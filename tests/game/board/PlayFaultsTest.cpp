// Faults found in play: each case here failed on an earlier build.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "BoardTestKit.hpp"
#include "engine/Media.hpp"
#include "apps/sim/ReplayCommand.hpp"

namespace {

using namespace boardtest;

// Green (the thrower) has its only captured piece in red's prison and nothing else that a
// three moves; red, the imprisoner, can capture yellow with it; yellow plays after green.
Position TransferPosition() {
    Position position;
    position.sides = {"red", "green", "yellow"};
    position.turn = "green";
    position.at = {{"green 1", PrisonOf("red", "green")},
                   {"red 1", PathCell("red", 2)},
                   {"yellow 1", PathCell("red", 5)}};
    return position;
}

TEST(PlayFaults, AHeldThrowIsSavedAndResumesWithoutAFreshThrow) {
    // Two pieces out: after the throw the player has to choose, and leaves instead.
    Position position;
    position.at = {{"red 1", PathCell("red", 3)}, {"red 2", PathCell("red", 10)}};
    Match first;
    first.Load(position);
    first.Throw(4);
    first.Advance(2);
    ASSERT_EQ(first.Dice("red").GetOutcome(), 4);
    const std::string stored =
        first.runtime().settings().GetString(GameSetting::SnapshotKey(GameSetting::LOCAL));
    std::string error;
    const auto saved = GameData::FromJson(stored, error);
    ASSERT_TRUE(saved) << error << stored;
    ASSERT_TRUE(saved->sides.Find("red"));
    EXPECT_EQ(saved->sides.Find("red")->heldThrow, 4) << "the held throw is in the saved match";

    Match resumed;
    resumed.Load(*saved);
    resumed.Advance(3);
    ASSERT_EQ(resumed.Events("throw").size(), 1u);
    EXPECT_EQ(resumed.Events("throw")[0]["value"], 4);
    EXPECT_EQ(resumed.Dice("red").GetOutcome(), 4) << "the four waits for a piece";
    resumed.runtime().TapObject(resumed.Dice("red").object());
    resumed.Advance(3);
    EXPECT_EQ(resumed.Events("throw").size(), 1u) << "no second throw";
}

TEST(PlayFaults, TheTurnHighlightStaysOnWhileTheSideChoosesAPiece) {
    Position position;
    position.at = {{"red 1", PathCell("red", 3)}, {"red 2", PathCell("red", 10)}};
    Match match;
    match.Load(position);
    match.Throw(4);
    match.Advance(2);
    ASSERT_EQ(match.Dice("red").GetOutcome(), 4) << "red has to choose";
    const auto highlighted = [&](const char* colour) {
        return match.Dice(colour).Panel()->GetComponent<engine::Animator>()->GetBool("turn");
    };
    EXPECT_TRUE(highlighted("red"));
    EXPECT_FALSE(highlighted("yellow"));
    match.Move("red 1");
    match.Settle();
    match.Advance(0.1);
    EXPECT_FALSE(highlighted("red"));
    EXPECT_TRUE(highlighted("yellow"));
}

TEST(PlayFaults, StacksRestoreInTheOrderOfTheirSavedPositionsWhateverTheNumbering) {
    const int cell = PathCell("red", 14);
    struct Case {
        const char* numbering;
        int below, above;
    };
    // Our own numbering counts the stack only; the other also counts the cell's signal
    // circle and trap overlay, so its positions run past the number of pieces.
    const Case cases[] = {{"stack only", 1, 2}, {"every child", 3, 4}, {"far apart", 2, 9}};
    for (const Case& c : cases) {
        for (const auto& [below, above] : {std::pair{"red 2", "red 1"}, {"red 1", "red 2"}}) {
            Position position;
            position.at = {{"red 1", cell}, {"red 2", cell}};
            position.stack = {{below, c.below}, {above, c.above}};
            Match match;
            match.LoadOnly(position.Data());
            const auto pieces = match.Piece("red 1").Cell()->Pieces();
            ASSERT_EQ(pieces.size(), 2u);
            EXPECT_EQ(pieces[0]->object().name(), below) << c.numbering;
            EXPECT_EQ(pieces[1]->object().name(), above) << c.numbering;
        }
    }
}

TEST(PlayFaults, AfterATransferredThrowCapturesPlayResumesWithTheSideAfterTheThrower) {
    Match match;
    match.Load(TransferPosition());
    match.Throw(3);  // green cannot use it: red plays it and captures yellow
    match.Settle();
    match.Advance(3);
    match.Settle();
    ASSERT_EQ(match.CellOf("red 1"), PathCell("red", 5));
    ASSERT_EQ(match.game().diceController.turn, "red") << "the capture's extra throw";
    match.Throw(1);
    match.Advance(2);
    match.Settle();
    EXPECT_EQ(match.game().diceController.turn, "yellow") << "yellow plays after green, the thrower";
}

// Runs quartet-sim replay on `snapshot` with `dice`; its exit status, output and errors.
struct Replayed {
    int status;
    std::string out, err;
};
Replayed Replay(const std::string& snapshot, std::vector<int> dice) {
    const auto file = std::filesystem::temp_directory_path() /
                      ("quartet-faults-" + std::to_string(::getpid()) + ".json");
    std::ofstream(file) << snapshot;
    ReplayOptions options;
    options.snapshotFile = file.string();
    options.dice = std::move(dice);
    std::ostringstream out, err;
    const int status = RunReplayCommand(options, out, err);
    std::filesystem::remove(file);
    return {status, out.str(), err.str()};
}

GameData Last(const Replayed& replayed) {
    std::string error;
    const std::string last = replayed.out.substr(replayed.out.rfind("{\"md\""));
    auto data = GameData::FromJson(last, error);
    EXPECT_TRUE(data) << error;
    return data.value_or(GameData{});
}

TEST(PlayFaults, ReplayPlaysATransferredThrowOutOrSaysWhyItCannot) {
    // Red holds nothing that a five moves: the transferred five is lost and yellow plays.
    Position lost = TransferPosition();
    lost.at.erase("red 1");
    Replayed replayed = Replay(lost.Data().ToJson(), {5});
    ASSERT_EQ(replayed.status, 0) << replayed.err;
    GameData after = Last(replayed);
    EXPECT_EQ(after.turn, "yellow");
    EXPECT_EQ(after.sides.Find("red")->heldThrow, 0) << "no handed-over throw is left held";

    // Two red pieces could use the three and none was given: the turn cannot settle.
    Position choice = TransferPosition();
    choice.at["red 2"] = PathCell("red", 9);
    replayed = Replay(choice.Data().ToJson(), {3});
    EXPECT_EQ(replayed.status, 1);
    EXPECT_NE(replayed.err.find("needs a piece"), std::string::npos) << replayed.err;
}

TEST(PlayFaults, ARestoredTransferredThrowIsNotHandedOnASecondTime) {
    // Saved while red held green's five: red cannot use it, and red's own captured piece sits
    // in yellow's prison, which would make yellow red's imprisoner for a throw of red's own.
    Position position;
    position.sides = {"red", "green", "yellow"};
    position.turn = "red";
    position.held = {{"red", 5}};
    position.at = {{"red 1", PrisonOf("yellow", "red")}};
    GameData data = position.Data();
    data.nextTurn = "yellow";
    Match match;
    match.Load(data);
    match.Advance(3);
    match.Settle();
    EXPECT_EQ(match.game().diceController.turn, "yellow");
    EXPECT_EQ(match.Dice("yellow").GetOutcome(), 0) << "the five is lost, not sent on";
    EXPECT_TRUE(match.Stamps("red").empty() ||
                match.Stamps("red").back() != std::string("TRANSFERRED"));
}

}  // namespace
