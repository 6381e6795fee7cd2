// The creators of rooms as the storage quota finds them: from the records committed, and from
// storage only while a room's creator is not yet known.
#include "server/RoomCreators.hpp"

#include <gtest/gtest.h>

#include <map>

namespace {

using protocol::Value;
using server::Change;

// Drives RoomCreators through its two sources: a reader it calls for a room it does not know, and
// the committed changes handed to Learn. The reader serves an in-memory map and logs the rooms
// asked for, which is how the tests tell a remembered answer from one read again. The first test
// covers remembering and the size of the table, the parameterized one what a change teaches.
Change Record(const std::string& path, std::optional<Value> fields) {
    return Change{*protocol::Path::Parse(path), std::move(fields), 7};
}

// Stored records by room id, and the rooms whose record was read.
struct Records {
    std::map<std::string, Value> stored;
    std::vector<std::string> reads;
    // The returned function keeps a pointer to this object, so the Records must outlive the
    // RoomCreators that uses it.
    server::RoomCreators::RecordReader Reader() {
        return [this](const std::string& room) -> std::optional<protocol::DocumentEntry> {
            // Logged before the lookup, so that reads that find nothing count too.
            reads.push_back(room);
            auto it = stored.find(room);
            if (it == stored.end()) return std::nullopt;
            return protocol::DocumentEntry{room, it->second, 1};
        };
    }
};

TEST(RoomCreators, AreReadOnceAndThenKnownUntilTheTableIsFull) {
    Records records;
    records.stored = {{"r1", Value{{"creator", "ann"}}}, {"r2", Value{{"creator", "bob"}}}};
    // The table has room for two creators; ann and bob fill it.
    server::RoomCreators creators(records.Reader(), 2);
    EXPECT_EQ(creators.Find("r1"), "ann");
    EXPECT_EQ(creators.Find("r1"), "ann");
    EXPECT_EQ(creators.Find("none"), std::nullopt);
    EXPECT_EQ(creators.Find("none"), std::nullopt);
    EXPECT_EQ(records.reads, (std::vector<std::string>{"r1", "none", "none"}))
        << "a room without a record is read each time: its record may come";
    EXPECT_EQ(creators.Find("r2"), "bob");
    records.stored["r3"] = Value{{"creator", "cy"}};
    EXPECT_EQ(creators.Find("r3"), "cy") << "a full table starts over";
    EXPECT_EQ(creators.Find("r1"), "ann");
    // The reads are r1, none, none, r2, r3 and r1 again, since r1 was dropped when r3 found the
    // table full.
    EXPECT_EQ(records.reads.size(), 6u);
}

struct LearnCase {
    const char* name;
    Change change;
    std::optional<std::string> creator;  // of room r1 afterwards, without a read
    // Lets a failure message show the case's name.
    friend void PrintTo(const LearnCase& c, std::ostream* os) { *os << c.name; }
};

class RoomCreatorsLearn : public ::testing::TestWithParam<LearnCase> {};

TEST_P(RoomCreatorsLearn, FromTheRecordsAmongCommittedChanges) {
    Records records;
    server::RoomCreators creators(records.Reader());
    // The unrelated room comes first, so Learn has to go on past it to the change under test.
    creators.Learn({Record("allPlayRooms/r0", Value{{"n", 1}}), GetParam().change});
    // Nothing is stored, so a creator found here can have come from Learn alone.
    auto found = creators.Find("r1");
    EXPECT_EQ(found, GetParam().creator);
    EXPECT_EQ(records.reads.empty(), GetParam().creator.has_value()) << "read only when unknown";
}

// Of these changes, just the one under _roomOwners with a string as creator teaches anything; for
// the rest Find has to turn to the reader.
INSTANTIATE_TEST_SUITE_P(
    Changes, RoomCreatorsLearn,
    ::testing::Values(
        LearnCase{"ARecordNamesItsCreator",
                  Record("_roomOwners/r1", Value{{"creator", "ann"}, {"players", {"ann"}}}), "ann"},
        LearnCase{"TheRoomItselfIsNoRecord", Record("allPlayRooms/r1", Value{{"creator", "eve"}}),
                  std::nullopt},
        LearnCase{"ARecordWithoutACreatorTellsNothing",
                  Record("_roomOwners/r1", Value{{"players", Value::array()}}), std::nullopt},
        LearnCase{"ACreatorThatIsNoStringTellsNothing",
                  Record("_roomOwners/r1", Value{{"creator", 3}}), std::nullopt},
        LearnCase{"ADeletionTellsNothing", Record("_roomOwners/r1", std::nullopt), std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
