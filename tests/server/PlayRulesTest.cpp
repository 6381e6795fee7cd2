// What a seat's play and chat documents may become: history stays, only valid entries are
// added, messages stay short.
#include "server/PlayRules.hpp"

#include <gtest/gtest.h>

namespace {

using protocol::MutationKind;
using protocol::Value;

// One row of the table: a write of `kind` with `fields` against the stored record kStored, and
// whether it may pass. `name` serves only to tell rows apart in the output.
struct PlayCase {
    const char* name;
    MutationKind kind;
    Value fields;
    bool allowed;
};

// GoogleTest prints a parameter through this operator; without it a failing row would show up as
// raw bytes.
std::ostream& operator<<(std::ostream& out, const PlayCase& c) {
    return out << c.name;
}

// Red has thrown 6 and 3 and moved "red 2" once.
const Value kStored{{"DiceVals", {6, 3}}, {"PieceVals", {"red 2"}}};

class PlayDataRules : public ::testing::TestWithParam<PlayCase> {};

TEST_P(PlayDataRules, DecidesAsTheTableSays) {
    const auto& c = GetParam();
    protocol::Mutation m{c.kind, *protocol::Path::Parse("allPlayRooms/r/red/playData"), c.fields,
                         std::nullopt};
    // The check returns a refusal, or nothing when the write may pass, hence the negation below.
    // The refusal's message is printed when a row is refused unexpectedly.
    auto refusal = server::CheckPlayDataWrite("red", kStored, m);
    EXPECT_EQ(!refusal.has_value(), c.allowed) << (refusal ? refusal->message : "");
}

// A write carries the whole list, not just the new entry: {6, 3, 5} against the stored {6, 3}
// appends 5, while {6, 4, 5} rewrites the second throw. An Update that leaves a list out keeps the
// stored one, so the first row passes without PieceVals; a Set replaces the record, so leaving
// PieceVals out would lose "red 2" and is refused. The rows on either side of the range, 0 and 7
// for throws and "red 5" for pieces, pin its edges.
INSTANTIATE_TEST_SUITE_P(
    Table, PlayDataRules,
    ::testing::Values(
        PlayCase{"a new throw appended", MutationKind::Update, {{"DiceVals", {6, 3, 5}}}, true},
        PlayCase{"the same list again", MutationKind::Update, {{"DiceVals", {6, 3}}}, true},
        PlayCase{"a new move appended", MutationKind::Update, {{"PieceVals", {"red 2", "red 4"}}},
                 true},
        PlayCase{"a throw changed", MutationKind::Update, {{"DiceVals", {6, 4, 5}}}, false},
        PlayCase{"a throw removed", MutationKind::Update, {{"DiceVals", {6}}}, false},
        PlayCase{"history emptied", MutationKind::Update, {{"DiceVals", Value::array()}}, false},
        PlayCase{"a throw of 0", MutationKind::Update, {{"DiceVals", {6, 3, 0}}}, false},
        PlayCase{"a throw of 7", MutationKind::Update, {{"DiceVals", {6, 3, 7}}}, false},
        PlayCase{"a throw as text", MutationKind::Update, {{"DiceVals", {6, 3, "5"}}}, false},
        PlayCase{"another colour's piece", MutationKind::Update,
                 {{"PieceVals", {"red 2", "blue 1"}}}, false},
        PlayCase{"a piece that does not exist", MutationKind::Update,
                 {{"PieceVals", {"red 2", "red 5"}}}, false},
        PlayCase{"a move renamed", MutationKind::Update, {{"PieceVals", {"red 3"}}}, false},
        PlayCase{"a list that is no list", MutationKind::Update, {{"DiceVals", 5}}, false},
        PlayCase{"another field", MutationKind::Merge, {{"Cheat", true}}, false},
        PlayCase{"a replacing set that drops the moves", MutationKind::Set,
                 {{"DiceVals", {6, 3}}}, false},
        PlayCase{"a replacing set that keeps both", MutationKind::Set,
                 {{"DiceVals", {6, 3, 1}}, {"PieceVals", {"red 2"}}}, true},
        PlayCase{"the room's deletion", MutationKind::Delete, Value::object(), true}));

// With no stored record there is no history to keep, so both empty lists and a first throw and
// move pass. The seat's colour still comes from the first argument, here "blue".
TEST(PlayDataRules, ANewSeatStartsFromNothing) {
    protocol::Mutation m{MutationKind::Set, *protocol::Path::Parse("allPlayRooms/r/blue/playData"),
                         {{"DiceVals", Value::array()}, {"PieceVals", Value::array()}},
                         std::nullopt};
    EXPECT_FALSE(server::CheckPlayDataWrite("blue", std::nullopt, m));
    m.fields = {{"DiceVals", {2}}, {"PieceVals", {"blue 4"}}};
    EXPECT_FALSE(server::CheckPlayDataWrite("blue", std::nullopt, m));
}

TEST(ChatDataRules, AMessageOfAtMost200PrintableCharactersPasses) {
    struct Case {
        std::string message;
        bool allowed;
    };
    std::string umlauts;
    // Two bytes per character make this tell a limit on characters from one on bytes: 200 pass
    // here despite their 400 bytes, and one more "a" makes 201 and is refused.
    for (int i = 0; i < 200; ++i) umlauts += "\xc3\xa4";  // 200 characters, 400 bytes
    // The length 8 is passed explicitly because a string built from the bare literal would end at
    // the NUL and test only "hi". Some literals are split in two since a hex escape takes in every
    // hex digit that follows: unsplit, "\x9b" would swallow the "31" after it. The last row shows
    // that text outside ASCII is not refused as such.
    for (const Case& c : {Case{"", true},
                          Case{std::string(200, 'a'), true},
                          Case{std::string(201, 'a'), false},
                          Case{umlauts, true},
                          Case{umlauts + "a", false},
                          Case{std::string("hi\0there", 8), false},
                          Case{"\x1b[2J\x1b[31mgame over", false},
                          Case{"line\nbreak", false},
                          Case{"\xc2\x9b" "31m", false},                  // C1 escape
                          Case{"good \xe2\x80\xae" "evom", false},        // right-to-left override
                          Case{"\xe2\x81\xa6isolated\xe2\x81\xa9", false},  // isolates
                          Case{"\xd9\x85\xd8\xb1\xd8\xad\xd8\xa8\xd8\xa7 \xe2\x9c\x8c", true}}) {
        protocol::Mutation m{MutationKind::Update,
                             *protocol::Path::Parse("allPlayRooms/r/red/chatData"),
                             {{"Message", c.message}}, std::nullopt};
        // Unlike the play data check, this one takes no stored record: a new message is judged on
        // its own and may replace the old one.
        EXPECT_EQ(!server::CheckChatDataWrite(m).has_value(), c.allowed) << c.message;
    }
    // The message alone would pass, so the refusal must come from the additional field.
    protocol::Mutation other{MutationKind::Update,
                             *protocol::Path::Parse("allPlayRooms/r/red/chatData"),
                             {{"Message", "hi"}, {"Extra", 1}}, std::nullopt};
    EXPECT_TRUE(server::CheckChatDataWrite(other));
}

}  // namespace
