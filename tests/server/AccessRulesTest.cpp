// The table of allowed and refused requests.
#include "server/AccessRules.hpp"

#include <gtest/gtest.h>

#include <map>

namespace {

using protocol::MutationKind;
using protocol::Path;
using protocol::Value;
using server::AccessRules;
using server::Caller;

// Rooms of "creator": r1 a friends room (yellow the creator, red an invited friend, green
// open, blue not laid out); r2 a random room of three waiting for its first joiner; r3 a
// match under way; r4 a full room; r5 a match of the creator (yellow) and a friend (red)
// whose red play document has been deleted; "gone" a deleted room. "stranger" sits nowhere.
std::map<std::string, Value> World() {
    // Builds a `_roomOwners` document. The creator is fixed, so the records differ only in the
    // lists passed in. `laidOut` holds seat document paths relative to the room, such as
    // "red/info", and defaults to an empty list; only r5 passes one, which is what lets its cases
    // tell a deleted seat document from one never written.
    auto record = [](Value players, Value invited, Value laidOut = Value::array()) {
        return Value{{"creator", "creator"},
                     {"players", players},
                     {"invited", invited},
                     {"laidOut", laidOut}};
    };
    // Builds the room document. `seats` is the fixed number of players and `count` the number
    // already counted in: r2 with (3, 1, 0) can still go to 2 and 3, while r4 with (2, 2, 0) is at
    // its limit and any further step exceeds it.
    auto room = [](int seats, int count, int state) {
        return Value{{"NumOfPlayers", seats}, {"UserCount", count}, {"State", state}};
    };
    // An empty `uid` makes an open seat. r4's red seat is open on purpose although the room's
    // count is full, so the case that steps r4 from 2 to 3 has to be refused because of the count
    // and not because the seat is taken.
    auto seat = [](const char* uid, const char* colour) {
        return Value{{"Uid", uid}, {"Color", colour}};
    };
    // Keys must be spelled as `Path::String()` gives them, since the fixture's reader looks
    // documents up by that string. What is absent matters as much as what is present: "gone" has a
    // record but no room document, r5 has no red/playData although its record lists it, and r1 has
    // no blue seat. Adding any of these would change what several cases test.
    return {
        {"_roomOwners/r1", record({"creator", "friend"}, {"friend"})},
        {"allPlayRooms/r1", room(4, 1, 0)},
        {"allPlayRooms/r1/yellow/info", seat("creator", "yellow")},
        {"allPlayRooms/r1/yellow/playData", {{"DiceVals", Value::array()}}},
        {"allPlayRooms/r1/red/info", seat("friend", "red")},
        {"allPlayRooms/r1/red/playData", {{"DiceVals", Value::array()}}},
        {"allPlayRooms/r1/green/info", seat("", "green")},
        {"_roomOwners/r2", record({"creator"}, Value::array())},
        {"allPlayRooms/r2", room(3, 1, 0)},
        {"allPlayRooms/r2/yellow/info", seat("creator", "yellow")},
        {"allPlayRooms/r2/red/info", seat("", "red")},
        {"allPlayRooms/r2/red/playData", {{"DiceVals", Value::array()}}},
        {"allPlayRooms/r2/green/info", seat("", "green")},
        {"_roomOwners/r3", record({"creator"}, Value::array())},
        {"allPlayRooms/r3", room(2, 1, 1)},
        {"allPlayRooms/r3/red/info", seat("", "red")},
        {"_roomOwners/r4", record({"creator"}, Value::array())},
        {"allPlayRooms/r4", room(2, 2, 0)},
        {"allPlayRooms/r4/red/info", seat("", "red")},
        {"_roomOwners/r5",
         record({"creator", "friend"}, Value::array(),
                {"yellow/info", "yellow/playData", "red/info", "red/playData"})},
        {"allPlayRooms/r5", room(2, 2, 1)},
        {"allPlayRooms/r5/yellow/info", seat("creator", "yellow")},
        {"allPlayRooms/r5/yellow/playData", {{"DiceVals", {6, 3}}}},
        {"allPlayRooms/r5/red/info", seat("friend", "red")},
        {"_roomOwners/gone", record({"creator"}, Value::array())},
        {"users/creator", {{"Name", "Cre"}, {"FacebookId", "1"}, {"NotificationToken", "secret"}}},
    };
}

// The reader reports this version for every document it finds, and the count steps below use the
// same number as their condition. The condition therefore matches what was read, and a refused
// case with a condition fails for some other reason.
constexpr std::int64_t kVersion = 7;

// Each test builds its own instance, so nothing one test does to `docs` reaches another. `read`
// captures `this`, so a copied or moved fixture would still read the documents of the original;
// keep it a local variable and pass it by reference.
struct Fixture {
    std::map<std::string, Value> docs = World();
    // The path given here is the document that the read table expects to be open before sign-in
    // and that the write table expects nobody, not even a room's creator, to overwrite.
    AccessRules rules{"app/version"};
    // Serves documents from `docs` alone and knows nothing of the batch being checked. When a
    // commit creates allPlayRooms/new1 and lays out its yellow seat, this reader still finds no
    // such room, so the rules have to find it among the commit's own writes.
    server::DocumentReader read = [this](const Path& p) -> std::optional<protocol::DocumentEntry> {
        // `find` leaves the map as it was, whereas indexing would insert an empty entry, and a
        // missing document would then look like an existing one at the next read.
        auto it = docs.find(p.String());
        // An empty result is how the rules learn that a document does not exist. The deleted room,
        // the missing play document and the unknown room "zz" all depend on it.
        if (it == docs.end()) return std::nullopt;
        return protocol::DocumentEntry{p.Id(), it->second, kVersion};
    };
};

// One row's mutation in a form that is short to write in the tables. The path stays plain text
// until `Batch` parses it. The tables fill the members by position, so their order must not
// change.
struct Write {
    MutationKind kind;
    const char* path;
    Value fields;
    // Left out in most rows, which makes the write unconditional. The case "a count step needs a
    // version condition" relies on this default: it repeats the valid count step, only without the
    // version.
    std::optional<std::int64_t> ifVersion = std::nullopt;
};

// One row of the write table: who sends which writes in a single commit, and whether the commit as
// a whole goes through.
struct WriteCase {
    const char* name;
    // Empty means nobody is signed in, which is different from a signed-in user who has no seat,
    // such as "stranger".
    std::optional<std::string> uid;
    // Must hold at least one write, because the test passes the first one to `CheckShape` without
    // testing for an empty list.
    std::vector<Write> writes;
    bool allowed;
};

// GoogleTest prints the parameter of a test through this operator. Without it a failing row would
// be shown as raw bytes instead of its name. It has to live in the same namespace as the type to
// be found.
std::ostream& operator<<(std::ostream& out, const WriteCase& c) {
    return out << c.name;
}

// Turns table rows into mutations in the same order, which matters because some cases differ only
// in which write comes first. The parse result is dereferenced unchecked, so each path in the
// tables must be well formed; a path that should be refused, such as the purple seat, still has to
// parse.
std::vector<protocol::Mutation> Batch(const std::vector<Write>& writes) {
    std::vector<protocol::Mutation> batch;
    for (const auto& w : writes)
        batch.push_back({w.kind, *Path::Parse(w.path), w.fields, w.ifVersion});
    return batch;
}

class WriteRules : public ::testing::TestWithParam<WriteCase> {};

// Runs a row through two stages. `CheckShape` sees only the first write, without any stored
// documents; `CheckCommit` then judges the whole batch against them. The row counts as allowed
// only if neither stage refuses, so the table does not say which stage should object.
TEST_P(WriteRules, DecidesAsTheTableSays) {
    Fixture f;
    const auto& c = GetParam();
    // Not const, because `CheckCommit` may append writes of its own to the batch, as the
    // RoomRecords tests show.
    auto batch = Batch(c.writes);
    auto refusal = f.rules.CheckShape(Caller{c.uid}, batch[0]);
    // Skipped once the shape is refused, so the message reported below comes from the first stage
    // that objected.
    if (!refusal) refusal = f.rules.CheckCommit(Caller{c.uid}, f.read, batch);
    // A present refusal means "not allowed", hence the negation. The refusal's message is added to
    // the output, which shows why a row expected to pass was turned down.
    EXPECT_EQ(!refusal.has_value(), c.allowed)
        << c.name << (refusal ? ": " + refusal->message : "");
}

// Deletes carry no fields, so they use this empty object. It also serves as the content of an
// empty play document in the RoomRecords test.
const Value kNone = Value::object();
// Exactly the fields an invitation may have. The row that sends LeaderBoard beside Challenge
// expects a refusal for the extra field, although the creator is entitled to invite to r1.
const Value kInvitation{{"Timestamp", 1}, {"Challenge", true}};
// A valid new room: two players, one of them counted. The refused rows each break one of these
// numbers, five players in one and a starting count of 2 in the other.
const Value kNewRoom{{"NumOfPlayers", 2}, {"UserCount", 1}, {"State", 0}};
// The first half of joining r2. The room stands at 1 of 3, so 2 is exactly one step up, and the
// condition is the version the reader reports. Changing r2's count in `World` breaks each row that
// uses this step.
const Write kCountStep{MutationKind::Update, "allPlayRooms/r2", {{"UserCount", 2}}, kVersion};
// The second half of joining: "stranger" puts itself into r2's red seat, which is open. The table
// expects either half alone to be refused and both together to pass in either order.
const Write kClaimRed{
    MutationKind::Merge, "allPlayRooms/r2/red/info", {{"Uid", "stranger"}, {"Color", "red"}}};

// Rows are numbered by position in the test names, so inserting one shifts the numbers after it.
// The invitation limit counts earlier invitations: r1 has four seats, so three opponents, and
// "friend" is already invited. Inviting f2 and f3 makes three and passes; adding f4 makes four and
// is refused, while inviting "friend" again adds nobody. Several refused joins keep a valid count
// step, such as r1 going from 1 to 2, so that the seat claim alone decides: r1's red seat already
// has a user.
INSTANTIATE_TEST_SUITE_P(
    Table, WriteRules,
    ::testing::Values(
        WriteCase{"nobody signed in writes nothing",
                  std::nullopt,
                  {{MutationKind::Merge, "users/creator", {{"a", 1}}}},
                  false},
        WriteCase{"a user writes its own user document",
                  "u1",
                  {{MutationKind::Merge, "users/u1", {{"Name", "A"}}}},
                  true},
        WriteCase{"a user may not write another's user document",
                  "u1",
                  {{MutationKind::Merge, "users/creator", {{"Name", "X"}}}},
                  false},
        WriteCase{"a user writes its own room entry",
                  "u1",
                  {{MutationKind::Set, "users/u1/myRooms/r1", {{"Timestamp", 1}}}},
                  true},
        WriteCase{"the creator invites a friend",
                  "creator",
                  {{MutationKind::Set, "users/friend2/myRooms/r1", kInvitation}},
                  true},
        WriteCase{"the creator invites the same friend again",
                  "creator",
                  {{MutationKind::Set, "users/friend/myRooms/r1", kInvitation}},
                  true},
        WriteCase{"one invitation per opponent seat",
                  "creator",
                  {{MutationKind::Set, "users/f2/myRooms/r1", kInvitation},
                   {MutationKind::Set, "users/f3/myRooms/r1", kInvitation}},
                  true},
        WriteCase{"no more invitations than opponent seats",
                  "creator",
                  {{MutationKind::Set, "users/f2/myRooms/r1", kInvitation},
                   {MutationKind::Set, "users/f3/myRooms/r1", kInvitation},
                   {MutationKind::Set, "users/f4/myRooms/r1", kInvitation}},
                  false},
        WriteCase{"the invitation may carry nothing else",
                  "creator",
                  {{MutationKind::Set,
                    "users/friend/myRooms/r1",
                    {{"Challenge", true}, {"LeaderBoard", 1}}}},
                  false},
        WriteCase{"a stranger may not invite for a room it did not create",
                  "stranger",
                  {{MutationKind::Set, "users/friend/myRooms/r1", kInvitation}},
                  false},
        WriteCase{"nobody invites to a deleted room",
                  "creator",
                  {{MutationKind::Set, "users/friend/myRooms/gone", kInvitation}},
                  false},
        WriteCase{
            "nobody writes another's finished entry",
            "creator",
            {{MutationKind::Update, "users/friend/myRooms/r1", {{"LeaderBoard", Value::array()}}}},
            false},
        WriteCase{"anyone signed in creates a new room",
                  "stranger",
                  {{MutationKind::Set, "allPlayRooms/new1", kNewRoom}},
                  true},
        WriteCase{
            "a new room is for 2 to 4 players",
            "stranger",
            {{MutationKind::Set, "allPlayRooms/new1", {{"NumOfPlayers", 5}, {"UserCount", 1}}}},
            false},
        WriteCase{
            "a new room starts with one player",
            "stranger",
            {{MutationKind::Set, "allPlayRooms/new1", {{"NumOfPlayers", 2}, {"UserCount", 2}}}},
            false},
        WriteCase{"the creator lays out the seats of a room it creates in the same commit",
                  "stranger",
                  {{MutationKind::Set, "allPlayRooms/new1", kNewRoom},
                   {MutationKind::Set, "allPlayRooms/new1/yellow/info", {{"Uid", "stranger"}}}},
                  true},
        WriteCase{"a seated player saves the snapshot",
                  "friend",
                  {{MutationKind::Update, "allPlayRooms/r1", {{"GameData", "{}"}, {"State", 1}}}},
                  true},
        WriteCase{"a stranger may not save the snapshot",
                  "stranger",
                  {{MutationKind::Update, "allPlayRooms/r1", {{"GameData", "{}"}}}},
                  false},
        WriteCase{
            "the snapshot save leaves the seat count alone",
            "creator",
            {{MutationKind::Update, "allPlayRooms/r2", {{"GameData", "{}"}, {"UserCount", 3}}}},
            false},
        WriteCase{"the number of players is fixed",
                  "creator",
                  {{MutationKind::Update, "allPlayRooms/r2", {{"NumOfPlayers", 4}}}},
                  false},
        WriteCase{"a joiner raises the count and takes the seat it gives, in one commit",
                  "stranger",
                  {kCountStep, kClaimRed},
                  true},
        WriteCase{
            "the claim may come first in the commit", "stranger", {kClaimRed, kCountStep}, true},
        WriteCase{"with its play data in the same commit",
                  "stranger",
                  {kCountStep,
                   kClaimRed,
                   {MutationKind::Update,
                    "allPlayRooms/r2/red/playData",
                    {{"DiceVals", Value::array()}}}},
                  true},
        WriteCase{"a count step alone is refused", "stranger", {kCountStep}, false},
        WriteCase{"a seat claim alone is refused", "stranger", {kClaimRed}, false},
        WriteCase{"the count step gives one seat only",
                  "stranger",
                  {kCountStep,
                   {MutationKind::Merge, "allPlayRooms/r2/green/info", {{"Uid", "stranger"}}}},
                  false},
        WriteCase{"a count step needs a version condition",
                  "stranger",
                  {{MutationKind::Update, "allPlayRooms/r2", {{"UserCount", 2}}}, kClaimRed},
                  false},
        WriteCase{
            "a count step raises by exactly one",
            "stranger",
            {{MutationKind::Update, "allPlayRooms/r2", {{"UserCount", 3}}, kVersion}, kClaimRed},
            false},
        WriteCase{
            "a count step is an integer",
            "stranger",
            {{MutationKind::Update, "allPlayRooms/r2", {{"UserCount", "2"}}, kVersion}, kClaimRed},
            false},
        WriteCase{
            "a count step writes nothing else",
            "stranger",
            {{MutationKind::Update, "allPlayRooms/r2", {{"UserCount", 2}, {"State", 0}}, kVersion},
             kClaimRed},
            false},
        WriteCase{"a match under way takes a joiner into its open seat",
                  "stranger",
                  {{MutationKind::Update, "allPlayRooms/r3", {{"UserCount", 2}}, kVersion},
                   {MutationKind::Merge, "allPlayRooms/r3/red/info",
                    {{"Uid", "stranger"}, {"Color", "red"}}}},
                  true},
        WriteCase{"no count step past the number of players",
                  "stranger",
                  {{MutationKind::Update, "allPlayRooms/r4", {{"UserCount", 3}}, kVersion},
                   {MutationKind::Merge, "allPlayRooms/r4/red/info", {{"Uid", "stranger"}}}},
                  false},
        WriteCase{
            "a player of the room takes no second seat",
            "creator",
            {kCountStep, {MutationKind::Merge, "allPlayRooms/r2/red/info", {{"Uid", "creator"}}}},
            false},
        WriteCase{"a joiner takes no seat that is not open",
                  "stranger",
                  {{MutationKind::Update, "allPlayRooms/r1", {{"UserCount", 2}}, kVersion},
                   {MutationKind::Merge, "allPlayRooms/r1/red/info", {{"Uid", "stranger"}}}},
                  false},
        WriteCase{
            "a joiner may not seat someone else",
            "stranger",
            {kCountStep, {MutationKind::Merge, "allPlayRooms/r2/red/info", {{"Uid", "other"}}}},
            false},
        WriteCase{"a merge does not bring a deleted room back",
                  "creator",
                  {{MutationKind::Merge, "allPlayRooms/gone", kNewRoom}},
                  false},
        WriteCase{"nor does a set by anyone",
                  "stranger",
                  {{MutationKind::Set, "allPlayRooms/gone", kNewRoom}},
                  false},
        WriteCase{"nor seat documents of it",
                  "creator",
                  {{MutationKind::Set, "allPlayRooms/gone/red/info", {{"Uid", ""}}}},
                  false},
        WriteCase{"deleting a deleted room again is harmless",
                  "creator",
                  {{MutationKind::Delete, "allPlayRooms/gone", kNone}},
                  true},
        WriteCase{"a stranger may not delete a room",
                  "stranger",
                  {{MutationKind::Delete, "allPlayRooms/r1", kNone}},
                  false},
        WriteCase{"a seated player deletes the room",
                  "friend",
                  {{MutationKind::Delete, "allPlayRooms/r1", kNone}},
                  true},
        WriteCase{"a seat's user writes its play data",
                  "friend",
                  {{MutationKind::Update, "allPlayRooms/r1/red/playData", {{"DiceVals", {6}}}}},
                  true},
        WriteCase{"not even its own seat takes a throw that is no die value",
                  "friend",
                  {{MutationKind::Update, "allPlayRooms/r1/red/playData", {{"DiceVals", {9}}}}},
                  false},
        WriteCase{"another seated player may not write that play data",
                  "creator",
                  {{MutationKind::Update, "allPlayRooms/r1/red/playData", {{"DiceVals", {6}}}}},
                  false},
        WriteCase{"a seat's user writes its chat",
                  "friend",
                  {{MutationKind::Set, "allPlayRooms/r1/red/chatData", {{"Message", "hi"}}}},
                  true},
        WriteCase{"the creator writes its own seat's chat",
                  "creator",
                  {{MutationKind::Set, "allPlayRooms/r1/yellow/chatData", {{"Message", "hi"}}}},
                  true},
        WriteCase{"a stranger may not write a seat's chat",
                  "stranger",
                  {{MutationKind::Set, "allPlayRooms/r1/red/chatData", {{"Message", "hi"}}}},
                  false},
        WriteCase{
            "the creator lays out a seat not yet written",
            "creator",
            {{MutationKind::Set, "allPlayRooms/r1/blue/info", {{"Uid", ""}, {"Color", "blue"}}}},
            true},
        WriteCase{"the creator may not rewrite a friend's seat",
                  "creator",
                  {{MutationKind::Set, "allPlayRooms/r1/red/info", {{"Uid", "creator"}}}},
                  false},
        WriteCase{"the creator may not lay out a deleted play document anew",
                  "creator",
                  {{MutationKind::Set, "allPlayRooms/r5/red/playData", {{"DiceVals", {1}}}}},
                  false},
        WriteCase{"nor may the seat's user, to start its history again",
                  "friend",
                  {{MutationKind::Set, "allPlayRooms/r5/red/playData", {{"DiceVals", {1}}}}},
                  false},
        WriteCase{"nor may the creator delete its own history and write another",
                  "creator",
                  {{MutationKind::Delete, "allPlayRooms/r5/yellow/playData", kNone},
                   {MutationKind::Set, "allPlayRooms/r5/yellow/playData", {{"DiceVals", {1}}}}},
                  false},
        WriteCase{"nor seat itself in a deleted seat",
                  "creator",
                  {{MutationKind::Set, "allPlayRooms/r5/red/info", {{"Uid", "creator"}}}},
                  false},
        WriteCase{"the players still delete the room's seat documents",
                  "friend",
                  {{MutationKind::Delete, "allPlayRooms/r5/yellow/playData", kNone},
                   {MutationKind::Delete, "allPlayRooms/r5/red/playData", kNone}},
                  true},
        WriteCase{"a seat's user may not hand it over",
                  "friend",
                  {{MutationKind::Merge, "allPlayRooms/r1/red/info", {{"Uid", "other"}}}},
                  false},
        WriteCase{"seats exist only for the four colours",
                  "creator",
                  {{MutationKind::Set, "allPlayRooms/r1/purple/info", {{"Uid", "creator"}}}},
                  false},
        WriteCase{"seats of a room that does not exist",
                  "creator",
                  {{MutationKind::Set, "allPlayRooms/zz/red/info", {{"Uid", "creator"}}}},
                  false},
        WriteCase{"a seated player deletes seat documents",
                  "friend",
                  {{MutationKind::Delete, "allPlayRooms/r1/yellow/info", kNone}},
                  true},
        WriteCase{"a stranger may not delete seat documents",
                  "stranger",
                  {{MutationKind::Delete, "allPlayRooms/r1/yellow/info", kNone}},
                  false},
        WriteCase{"room records are internal",
                  "creator",
                  {{MutationKind::Set, "_roomOwners/r1", {{"creator", "stranger"}}}},
                  false},
        WriteCase{"the version document is read-only",
                  "creator",
                  {{MutationKind::Set, "app/version", {{"Code", 9}}}},
                  false},
        WriteCase{"unknown trees are closed",
                  "creator",
                  {{MutationKind::Set, "other/doc", {{"a", 1}}}},
                  false}));

// Checks the side effect that the r5 rows rely on. Once a seat document is recorded as laid out,
// deleting it does not free its place, because the record still lists it when the reader no longer
// finds it.
TEST(RoomRecords, LayingOutASeatRecordsItsDocumentsBesideTheRoom) {
    Fixture f;
    // The play document is empty, yet it is expected in the record too: being written is what
    // counts, not having content.
    auto batch = Batch({{MutationKind::Set, "allPlayRooms/r1/blue/info", {{"Uid", ""}}},
                        {MutationKind::Set, "allPlayRooms/r1/blue/playData", kNone}});
    // A refusal has to stop the test here, since the lines below index a write that exists only
    // after an accepted commit.
    ASSERT_FALSE(f.rules.CheckCommit(Caller{"creator"}, f.read, batch));
    // Two seat documents lead to one record write, not one each: 2 + 1 = 3. The assertion also
    // guards the access to `batch[2]`.
    ASSERT_EQ(batch.size(), 3u);
    EXPECT_EQ(batch[2].path.String(), "_roomOwners/r1");
    // Entries are relative to the room, without the "allPlayRooms/r1/" prefix, and r1's list was
    // empty before. The parentheses around the value are needed because the preprocessor would
    // otherwise split the macro argument at the comma inside the braces.
    EXPECT_EQ(batch[2].fields["laidOut"], (Value{"blue/info", "blue/playData"}));
}

// Follows the joiner into the room record. The count step and the claim write nothing to
// `_roomOwners` themselves, and the table refuses a client that tries, so the rules have to add
// this write.
TEST(RoomRecords, TheCommitRecordsItsNewPlayerBesideTheRoom) {
    Fixture f;
    auto batch = Batch({kCountStep, kClaimRed});
    ASSERT_FALSE(f.rules.CheckCommit(Caller{"stranger"}, f.read, batch));
    ASSERT_EQ(batch.size(), 3u);
    EXPECT_EQ(batch[2].path.String(), "_roomOwners/r2");
    // The added write must be tied to the version at which the record was read, here 7. An
    // unconditional write could drop a player whom another commit had added to the list in the
    // meantime.
    EXPECT_EQ(batch[2].ifVersion, kVersion);
    // The joiner is appended and the creator stays first. The comparison covers the whole list, so
    // a lost, doubled or reordered player fails it.
    EXPECT_EQ(batch[2].fields["players"], (Value{"creator", "stranger"}));
}

// One row of the read table. The path may name a document or a collection: an even number of
// segments is a document, such as allPlayRooms/r1/red/info, and an odd number a collection, such
// as allPlayRooms/r1/red.
struct ReadCase {
    const char* name;
    std::optional<std::string> uid;
    const char* path;
    bool allowed;
};

std::ostream& operator<<(std::ostream& out, const ReadCase& c) {
    return out << c.name;
}

class ReadRules : public ::testing::TestWithParam<ReadCase> {};

// A read has a single check and no batch, so one call settles the row.
TEST_P(ReadRules, DecidesAsTheTableSays) {
    Fixture f;
    const auto& c = GetParam();
    // The reader is passed in because some answers depend on stored data: who may read a room's
    // chat follows from its players. `World` holds no chatData at all, so rows about chat test the
    // right to read, not whether a chat exists.
    auto refusal = f.rules.CheckRead(Caller{c.uid}, *Path::Parse(c.path), f.read);
    EXPECT_EQ(!refusal.has_value(), c.allowed) << c.name;
}

// Chat is the private part of an otherwise readable room. "u1" may read red/playData by its own
// path but may not list allPlayRooms/r1/red, since the listing would take in chatData as well.
// "friend" is a player of r1 but not of r2, so the same user gets opposite answers in the two
// rooms. Room r9 has neither document nor record, so even "creator" is refused there.
INSTANTIATE_TEST_SUITE_P(
    Table, ReadRules,
    ::testing::Values(
        ReadCase{"nobody signed in reads no user", std::nullopt, "users/creator", false},
        ReadCase{"nobody signed in reads no room", std::nullopt, "allPlayRooms", false},
        ReadCase{"the version is read before sign-in", std::nullopt, "app/version", true},
        ReadCase{"signed-in users search user documents", "u1", "users", true},
        ReadCase{"and read another's user document (projected)", "u1", "users/creator", true},
        ReadCase{"a user reads its own room entries", "u1", "users/u1/myRooms", true},
        ReadCase{"but not another's", "u1", "users/creator/myRooms", false},
        ReadCase{"nor one entry of another", "u1", "users/creator/myRooms/r1", false},
        ReadCase{"rooms are open to the random-match search", "u1", "allPlayRooms", true},
        ReadCase{"seat documents are readable", "u1", "allPlayRooms/r1/red/playData", true},
        ReadCase{"and a seat's info, for a joiner", "u1", "allPlayRooms/r2/red/info", true},
        ReadCase{"a room's chat is read by its creator", "creator", "allPlayRooms/r1/red/chatData",
                 true},
        ReadCase{"and by its players", "friend", "allPlayRooms/r1/yellow/chatData", true},
        ReadCase{"but not by anyone else", "u1", "allPlayRooms/r1/red/chatData", false},
        ReadCase{"nor by a player of another room", "friend", "allPlayRooms/r2/red/chatData",
                 false},
        ReadCase{"nor listed with the seat's documents", "u1", "allPlayRooms/r1/red", false},
        ReadCase{"which players list", "creator", "allPlayRooms/r1/red", true},
        ReadCase{"a room without a record has no chat readers", "creator",
                 "allPlayRooms/r9/red/chatData", false},
        ReadCase{"internal records are not", "creator", "_roomOwners/r1", false}));

// The read table lets any signed-in user read another's user document; `Project` is the step that
// then cuts it down. A caller who sends on a stored document without this step would hand out the
// NotificationToken as well.
TEST(Projection, OtherUsersShowOnlyNameAndSocialId) {
    Fixture f;
    auto path = *Path::Parse("users/creator");
    // Indexing `docs` would silently insert an empty value for a missing key, so the path used
    // here must be one that `World` contains.
    Value seen = f.rules.Project(Caller{"u1"}, path, f.docs["users/creator"]);
    // Compares the whole object and not just the two fields, so any further field that gets
    // through fails the test, including one added to the user document later.
    EXPECT_EQ(seen, (Value{{"Name", "Cre"}, {"FacebookId", "1"}}));
    // The same path and document with only the caller changed: the owner gets everything back, the
    // token included.
    Value own = f.rules.Project(Caller{"creator"}, path, f.docs["users/creator"]);
    EXPECT_EQ(own, f.docs["users/creator"]);
    // "u1" has no seat in r1 and still gets the room document in full, which shows that the cut
    // applies to another's user document and not to whatever the caller does not own.
    Value room =
        f.rules.Project(Caller{"u1"}, *Path::Parse("allPlayRooms/r1"), f.docs["allPlayRooms/r1"]);
    EXPECT_EQ(room, f.docs["allPlayRooms/r1"]);
}

}  // namespace
