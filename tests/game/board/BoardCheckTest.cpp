// The board check: the shipped board passes under both rules, and each kind of broken board
// is refused with the offending cell named, before anything of it is built.
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <functional>

#include "BoardTestKit.hpp"

namespace {

using namespace boardtest;

// Damages copies of the shipped board, usually in one cell, and checks that the validator refuses
// each with a message naming the culprit. `PathCell`, `YardOf` and `PrisonOf` from the kit find
// most of the cells to damage, so those cases follow the board's own layout rather than fixed
// numbers. The last test sends a damaged file through the real scene loader to show that a refusal
// leaves the scene empty. Indexes given to `CellAt` are not range-checked.
CellData& CellAt(BoardData& board, int index) {
    return board.cells[std::size_t(index)];
}

TEST(BoardCheck, TheShippedBoardIsSoundUnderBothRules) {
    for (int rule : {GameSetting::CLASSIC_RULE, GameSetting::PRISON_RULE})
        EXPECT_EQ(BoardValidator::Check(Board(), rule), std::nullopt) << "rule " << rule;
    for (const auto& color : GameSetting::colors) {
        const auto path = BoardValidator::Path(Board(), color);
        EXPECT_EQ(path.size(), 57u) << color << ": 51 track cells, 5 home cells, the final";
    }
}

TEST(BoardCheck, BrokenBoardsAreRefusedNamingTheCell) {
    struct Case {
        const char* what;
        std::function<void(BoardData&)> breakIt;
        int rule;
        std::string mentions;
    };
    // Negative positions count from the end of the 57-cell path: -7 is index 50, the last of the
    // 51 track cells, and -6 is index 51, the first home cell.
    const int redTurnOff = PathCell("red", -7);
    const int redHome1 = PathCell("red", -6);
    const int lastTrack = PathCell("red", 4);  // the corner cell before the diagonal
    const int yard = YardOf("red 1");
    const int prison = PrisonOf("red", "green");
    // The two `max` cases sit either side of the right value. From the first home cell, index 51,
    // the final at 56 is five steps away, so 6 would overshoot and 4 would refuse a throw that
    // fits.
    const Case cases[] = {
        {"a direction off the left edge",
         [&](BoardData& b) { CellAt(b, 90).main = SquareController::L; }, 0, "cell 90"},
        {"a diagonal that wraps a row",
         [&](BoardData& b) { CellAt(b, 104).main = SquareController::UR; }, 0, "cell 104"},
        {"a path into a blank cell",
         [&](BoardData& b) { CellAt(b, lastTrack).main = SquareController::U; }, 0,
         "cell " + std::to_string(lastTrack)},
        {"a home column that lets a piece overshoot",
         [&](BoardData& b) { CellAt(b, redHome1).max = 6; }, 0, "cell " + std::to_string(redHome1)},
        {"a home column that refuses a throw that fits",
         [&](BoardData& b) { CellAt(b, redHome1).max = 4; }, 0, "cell " + std::to_string(redHome1)},
        {"a turn-off that leads nowhere",
         [&](BoardData& b) {
             CellAt(b, redTurnOff).home = -1;
             CellAt(b, redTurnOff).tag = "";
         },
         0, "red"},
        {"a yard that admits five and six", [&](BoardData& b) { CellAt(b, yard).req = 5; }, 0,
         "cell " + std::to_string(yard)},
        {"a yard whose prison-rule limit admits two throws",
         [&](BoardData& b) { CellAt(b, yard).max2 = 6; }, 1, "cell " + std::to_string(yard)},
        {"a prison that admits a five", [&](BoardData& b) { CellAt(b, prison).req = 5; }, 0,
         "cell " + std::to_string(prison)},
        {"a prison held twice for one colour",
         [&](BoardData& b) { CellAt(b, PrisonOf("red", "blue")).tag = "green"; }, 0, "prison"},
        {"two pieces with one name",
         [&](BoardData& b) {
             for (auto& p : b.pieces)
                 if (p.name == "red 2") p.name = "red 1";
         },
         0, "red 1"},
    };
    for (const auto& c : cases) {
        // A fresh copy for each case, because `Board()` is shared by all tests and damage must not
        // carry over to the next one.
        BoardData board = Board();
        c.breakIt(board);
        const auto error = BoardValidator::Check(board, c.rule);
        // Fatal on purpose, since the message is dereferenced on the next line.
        ASSERT_TRUE(error) << c.what;
        EXPECT_NE(error->find(c.mentions), std::string::npos) << c.what << ": " << *error;
    }
}

TEST(BoardCheck, ARefusedBoardFileBuildsNoSceneAtAll) {
    // The process number keeps test processes running side by side from overwriting each other's
    // file.
    const auto file = std::filesystem::temp_directory_path() /
                      ("quartet-board-" + std::to_string(::getpid()) + ".json");
    std::string text;
    {
        std::ifstream in(BoardData::DefaultPath());
        text.assign(std::istreambuf_iterator<char>(in), {});
    }
    // The first track cell turned to point off the top of the board.
    const auto at = text.find("\"main\": \"R\"");
    ASSERT_NE(at, std::string::npos);
    // The searched text is 11 characters long, as is its replacement. The search relies on the
    // exact spacing in the board file, hence the check that it was found.
    text.replace(at, 11, "\"main\": \"U\"");
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the loader opens it.
    std::ofstream(file) << text;
    ErrorLog errors;
    engine::Runtime runtime;
    GameSceneOptions options;
    options.boardPath = file.string();
    RegisterGameScene(runtime, options);
    runtime.LoadSceneNow("GameScene");
    // No root object at all: the check must come before anything is created, not clean up
    // afterwards.
    EXPECT_TRUE(runtime.Roots().empty());
    ASSERT_FALSE(errors.lines.empty());
    EXPECT_NE(errors.lines.front().find("cell 6"), std::string::npos) << errors.lines.front();
    std::filesystem::remove(file);
}

}  // namespace
