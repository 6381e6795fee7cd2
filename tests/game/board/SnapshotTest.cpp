// The saved match: its exact text, restoring it, refusing damaged ones whole, and save and
// restore as exact inverses at every pass of the turn of whole matches.
#include <gtest/gtest.h>

#include "BoardTestKit.hpp"
#include "support/ErrorLog.hpp"

namespace {

using namespace boardtest;

TEST(Snapshot, TheTextIsCompactInKeyOrderWithNullsForMissingStrings) {
    Match match;
    Position position;
    position.sides = {"red", "yellow", "blue"};
    // Red alone holds a throw, so one text shows both forms of a side: red's ends with the hO key,
    // yellow's goes without it.
    position.held = {{"red", 4}};
    GameData data = position.Data();
    data.mode = GameSetting::COMPUTER;
    // A missing string and an empty one are written differently: this one becomes null, while the
    // next turn, which is empty, stays as two quotes.
    data.thisUserColor = std::nullopt;
    match.LoadOnly(data);
    const std::string text = match.SaveNow();
    const std::string redPieces =
        "\"pM\":{\"red 1\":{\"n\":\"red 1\",\"pI\":" + std::to_string(YardOf("red 1")) +
        ",\"p\":0,\"o\":0},";
    // Searching backwards from position 0 can match only at the very start, so this is a test of
    // the prefix. It fixes the order of the leading keys and of the first keys inside a side.
    EXPECT_EQ(
        text.rfind("{\"md\":0,\"t\":\"red\",\"nT\":\"\",\"tUC\":null,\"dM\":{\"red\":{\"iP\":true,"
                   "\"c\":\"red\",\"o\":4,\"hET\":false,",
                   0),
        0u)
        << text;
    EXPECT_NE(text.find(redPieces), std::string::npos) << text;
    // Only a held throw says whether it was handed over.
    EXPECT_NE(text.find("},\"r\":null,\"md\":1,\"hO\":false},\"yellow\":{"), std::string::npos)
        << text;
    EXPECT_NE(text.find("},\"r\":null,\"md\":1},\"blue\":{"), std::string::npos) << text;
    // Yellow before blue shows that the sides are not sorted by name. A container that sorts its
    // keys would change the text of every saved match.
    EXPECT_LT(text.find("\"yellow\":{"), text.find("\"blue\":{"));
    EXPECT_EQ(text.find("\"green\""), std::string::npos);
    // The last eleven characters close the last side and the map of sides, then give the empty
    // ranking as the final key.
    EXPECT_EQ(text.substr(text.size() - 11), "}},\"rL\":[]}");
    // None of these may occur, since each would mean a space or line break between tokens.
    for (const char* loose : {"\": ", ", \"", "\n", "{ "})
        EXPECT_EQ(text.find(loose), std::string::npos) << loose;
    // Loading a position with a held throw raises the throw event again, so whoever listens sees
    // the four as if it had just been thrown.
    EXPECT_EQ(match.Events("throw").size(), 1u) << "the held four is replayed";
    EXPECT_EQ(match.Events("throw")[0]["value"], 4);
}

TEST(Snapshot, AnEmptyObjectReadsAsANewRoomsSnapshot) {
    std::string error;
    // Absent keys are no error: each field keeps its default, here mode 0, no turn and empty
    // lists.
    auto data = GameData::FromJson("{}", error);
    ASSERT_TRUE(data) << error;
    EXPECT_EQ(data->mode, 0);
    EXPECT_FALSE(data->turn);
    EXPECT_TRUE(data->sides.empty());
    EXPECT_TRUE(data->ranking.empty());
}

TEST(Snapshot, StackingOrderSurvivesSaveAndRestore) {
    const int cell = PathCell("red", 14);
    Position position;
    position.at = {{"red 1", cell}, {"red 2", cell}};
    // The stack order is the reverse of the name order: red 2 has place 1 and red 1 place 2. If
    // loading went by name or by the order in the map, red 1 would come first and the check below
    // would fail.
    position.stack = {{"red 2", 1}, {"red 1", 2}};
    Match first;
    first.LoadOnly(position.Data());
    const auto pieces = first.Piece("red 1").Cell()->Pieces();
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0]->object().name(), "red 2");
    const std::string text = first.SaveNow();
    std::string error;
    Match second;
    second.LoadOnly(*GameData::FromJson(text, error));
    // Comparing the whole text covers the stack places as well as the cells, because each piece is
    // saved with its place.
    EXPECT_EQ(second.SaveNow(), text);
}

TEST(Snapshot, ADamagedSnapshotIsRefusedWholeAndTheMatchStartsNew) {
    struct Case {
        const char* what;
        // Changes one thing in a position that is otherwise valid, so the refusal can only be due
        // to that change.
        std::function<void(GameData&)> damage;
        // A part the first error line must contain, so that a refusal for some other reason does
        // not pass.
        std::string mentions;
    };
    // The grid is 15 by 15, so its indices run from 0 to 224 and 225 is the first one outside. 112
    // is row 7, column 7, the centre, which is inside the grid but holds no cell. The last case
    // leaves the current turn alone and damages the next turn, which has to name a side still
    // playing too.
    const Case cases[] = {
        {"an unknown piece",
         [](GameData& d) {
             d.sides["red"].pieces["red 9"] = {"red 9", 0, 0, 0};
         },
         "red 9"},
        {"an unknown side", [](GameData& d) { d.sides["purple"] = DiceData{}; }, "purple"},
        {"a cell outside the grid", [](GameData& d) { d.sides["yellow"].pieces["yellow 2"].cellIndex = 225; },
         "225"},
        {"a negative cell", [](GameData& d) { d.sides["yellow"].pieces["yellow 2"].cellIndex = -1; }, "-1"},
        {"a blank spot of the board", [](GameData& d) { d.sides["red"].pieces["red 1"].cellIndex = 112; }, "112"},
        {"a die value of seven", [](GameData& d) { d.sides["red"].heldThrow = 7; }, "7"},
        {"a negative die value", [](GameData& d) { d.sides["red"].heldThrow = -2; }, "-2"},
        {"a piece in another piece's yard",
         [](GameData& d) { d.sides["red"].pieces["red 1"].cellIndex = YardOf("red 2"); }, "yard"},
        {"a turn that is not a colour", [](GameData& d) { d.turn = "mauve"; }, "mauve"},
        {"a turn for a side that does not play", [](GameData& d) { d.turn = "green"; },
         "not a side still playing"},
        {"a turn for a finished side",
         [](GameData& d) {
             d.ranking = {"yellow"};
             d.nextTurn = "yellow";
         },
         "yellow"},
    };
    for (const auto& c : cases) {
        Position position;
        // Red 3 stands out on the path, so a restore that placed some pieces before finding the
        // damage would leave it there and show up below.
        position.at = {{"red 3", PathCell("red", 20)}};
        GameData data = position.Data();
        c.damage(data);
        // Has to exist before the load, as it collects the lines logged while it lives.
        ErrorLog errors;
        Match match;
        // The damaged text is stored first, to show that starting a new match does not write over
        // it.
        match.runtime().settings().SetString("gameData1", data.ToJson());
        match.Load(data);
        // This stops the test when nothing was logged, since the next check reads the first line.
        ASSERT_FALSE(errors.lines.empty()) << c.what;
        EXPECT_NE(errors.lines.front().find(c.mentions), std::string::npos)
            << c.what << ": " << errors.lines.front();
        // The remaining checks describe a refused load: no current game data, red 3 in its yard,
        // red to throw and the stored text as it was.
        EXPECT_FALSE(match.game().gameSetting.currentGameData) << c.what;
        EXPECT_EQ(match.CellOf("red 3"), YardOf("red 3")) << c.what << ": nothing was placed";
        EXPECT_EQ(match.game().diceController.turn, "red") << c.what;
        EXPECT_EQ(match.runtime().settings().GetString("gameData1"), data.ToJson())
            << c.what << ": the stored text is kept";
    }
}

TEST(Snapshot, TextThatIsNotASnapshotIsRefused) {
    // Each text breaks the expected form in one way: no JSON at all, a wrong type at some level, a
    // fraction where a whole number belongs, or a number out of range. 18446744073709551615 is the
    // largest unsigned 64-bit value; narrowed to an int without a check it would turn into -1, and
    // the one ending in 614 into -2, both of which look like ordinary numbers.
    const char* texts[] = {"",
                           "not json",
                           "[1,2]",
                           "{\"md\":\"zero\"}",
                           "{\"dM\":[]}",
                           "{\"dM\":{\"red\":{\"pM\":{\"red 1\":{\"pI\":1.5}}}}}",
                           "{\"rL\":[3]}",
                           "{\"md\":99999999999}",
                           "{\"md\":18446744073709551615}",
                           "{\"dM\":{\"red\":{\"pM\":{\"red 1\":{\"o\":18446744073709551614}}}}}",
                           "{\"dM\":{\"red\":{\"dV\":-1}}}",
                           "{\"dM\":{\"red\":{\"pV\":\"3\"}}}"};
    for (const char* text : texts) {
        std::string error;
        EXPECT_FALSE(GameData::FromJson(text, error)) << text;
        // A refusal has to come with a message, because callers print or log it.
        EXPECT_FALSE(error.empty()) << text;
    }
}

TEST(Snapshot, SaveAndRestoreAreExactInversesAtEveryPass) {
    struct Setup {
        int players;
        int rule;
        int mode;
        std::uint64_t seed;
    };
    // Each number of players from two to four is played once under each rule and once in each of
    // the two modes. The fixed seeds let a failure be repeated from the seed and pass it prints.
    const Setup setups[] = {{2, 0, 0, 11}, {3, 1, 1, 12}, {4, 0, 1, 13},
                            {4, 1, 0, 14}, {3, 0, 0, 15}, {2, 1, 1, 16}};
    int checked = 0;
    for (const auto& s : setups) {
        std::vector<std::string> passes;
        MatchSetup setup;
        setup.players = s.players;
        setup.rule = s.rule;
        setup.mode = s.mode;
        setup.seed = s.seed;
        const MatchResult result =
            PlayMatch(setup, [&](const std::string& text) { passes.push_back(text); });
        // A match cut short would leave its later positions, such as those with finished sides,
        // unchecked.
        ASSERT_FALSE(result.stuck) << s.seed;
        for (std::size_t i = 0; i < passes.size(); i += 1) {
            std::string error;
            auto data = GameData::FromJson(passes[i], error);
            ASSERT_TRUE(data) << error;
            Match match;
            // The snapshot has no key for the rule, so the rule the match was played with has to
            // be passed along with it.
            match.LoadOnly(*data, s.rule, false);
            // A refused snapshot leaves no current game data. Checking this first tells a refusal
            // apart from a restore that lost something.
            ASSERT_TRUE(match.game().gameSetting.currentGameData) << passes[i];
            ASSERT_EQ(match.SaveNow(), passes[i]) << "seed " << s.seed << " pass " << i;
            ++checked;
        }
    }
    // Guards against the loops passing with little or nothing in them, for example if the callback
    // were no longer called at each pass.
    EXPECT_GT(checked, 300);
}

}  // namespace

namespace {

// The JSON library's own compact writing of the same record, as the reference.
std::string LibraryText(const boardtest::GameData& d) {
    using J = nlohmann::ordered_json;
    // Gives null for a missing string, while an empty one stays an empty string.
    auto text = [](const std::optional<std::string>& s) { return s ? J(*s) : J(nullptr); };
    J j;
    j["md"] = d.mode;
    j["t"] = text(d.turn);
    j["nT"] = text(d.nextTurn);
    j["tUC"] = text(d.thisUserColor);
    J sides = J::object();
    for (const auto& [color, side] : d.sides) {
        J pieces = J::object();
        for (const auto& [name, p] : side.pieces)
            pieces[name] = J{{"n", p.name}, {"pI", p.cellIndex}, {"p", p.stackPlace}, {"o", p.stepsLeft}};
        sides[color] = J{{"iP", side.isPlaying}, {"c", side.color},       {"o", side.heldThrow},  {"hET", side.extraTurn},
                         {"pM", pieces},  {"r", text(side.reserved)}, {"md", side.driver}};
        // These two counters are left out when unset and not written as null. The handed-over mark
        // is not written here at all, so a record compared with this text must leave it unset.
        if (side.appliedThrows) sides[color]["dV"] = *side.appliedThrows;
        if (side.appliedMoves) sides[color]["pV"] = *side.appliedMoves;
    }
    j["dM"] = sides;
    j["rL"] = d.ranking;
    return j.dump();
}

TEST(Snapshot, TheTextMatchesTheJsonLibrarysCompactForm) {
    boardtest::GameData data;
    data.mode = 3;
    // The strings cover what a hand-written writer can get wrong: quotes, backslashes, the short
    // escapes such as tab and newline, other control characters, which need the four-digit form,
    // and UTF-8 text and slashes, which stay as they are.
    data.turn = "quote \" and back\\slash";
    data.thisUserColor = "tab\tnew\nline\x01\x1f";
    auto& side = data.sides["gr\xc3\xbcn"];
    side.isPlaying = true;
    side.color = "\xe2\x9c\x93";
    side.heldThrow = -1;
    side.driver = -1;
    side.pieces["a/b"] = {"a/b", 12, 3, -4};
    side.pieces["\b\f\r"] = {"\b\f\r", 0, 0, 0};
    side.appliedThrows = 7;
    // Zero is set and so must appear in the text, unlike a counter without a value.
    side.appliedMoves = 0;
    data.sides["empty"] = {};
    data.ranking = {"x", "y"};
    EXPECT_EQ(data.ToJson(), LibraryText(data));
    std::string error;
    auto back = boardtest::GameData::FromJson(data.ToJson(), error);
    ASSERT_TRUE(back) << error;
    // Reading checks the form only. Side names that are no colours and a held throw of -1 come
    // back unchanged here; it is loading into a match that refuses unknown sides.
    EXPECT_EQ(*back, data);
}

// The snapshot text of every save is the bulk of a match's log: it is a debug line, which the
// default level drops, while the match's other diagnostics stay.
TEST(Snapshot, SavedSnapshotsAreLoggedOnlyAtTheDebugLevel) {
    struct Case {
        engine::LogLevel level;
        bool snapshotsLogged;
    };
    for (const Case& c :
         {Case{engine::LogLevel::Log, false}, Case{engine::LogLevel::Debug, true}}) {
        // Keeps the many lines of a whole match off the terminal. The level set next is the one
        // under test, and the collected lines are counted below.
        engine::Logger::SetStderrLevel(engine::LogLevel::Off);
        engine::Logger::SetLevel(c.level);
        testsupport::ErrorLog log(true);
        MatchSetup setup;
        setup.players = 4;
        setup.seed = 21;
        int passes = 0;
        ASSERT_FALSE(PlayMatch(setup, [&](const std::string&) { ++passes; }).stuck);
        // The level is global, so it goes back to the default before the checks that could end
        // this test early; otherwise later tests would run at the debug level.
        engine::Logger::SetLevel(engine::LogLevel::Log);
        // Counts lines and not keys: a snapshot has the md key once for itself and once for each
        // side, yet adds one here.
        int snapshotLines = 0;
        for (const auto& line : log.lines)
            if (line.find("\"md\":") != std::string::npos) ++snapshotLines;
        EXPECT_GT(log.lines.size(), 100u) << "the match's other lines are kept";
        // At least one line for each pass; the count may be higher, as a match can also save at
        // other moments.
        if (c.snapshotsLogged)
            EXPECT_GE(snapshotLines, passes);
        else
            EXPECT_EQ(snapshotLines, 0);
    }
}

}  // namespace
