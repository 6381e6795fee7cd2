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

// A room "r1" created by "creator": yellow is the creator, red an invited friend, green an
// open seat, blue not laid out; "stranger" sits nowhere.
std::map<std::string, Value> World() {
    return {
        {"_roomOwners/r1", {{"creator", "creator"}}},
        {"allPlayRooms/r1", {{"UserCount", 1}, {"NumOfPlayers", 4}}},
        {"allPlayRooms/r1/yellow/info", {{"Uid", "creator"}, {"Color", "yellow"}}},
        {"allPlayRooms/r1/yellow/playData", {{"DiceVals", Value::array()}}},
        {"allPlayRooms/r1/red/info", {{"Uid", "friend"}, {"Color", "red"}}},
        {"allPlayRooms/r1/red/playData", {{"DiceVals", Value::array()}}},
        {"allPlayRooms/r1/green/info", {{"Uid", ""}, {"Color", "green"}}},
        {"users/creator", {{"Name", "Cre"}, {"FacebookId", "1"}, {"NotificationToken", "secret"}}},
    };
}

struct Fixture {
    std::map<std::string, Value> docs = World();
    AccessRules rules{[this](const Path& p) -> std::optional<protocol::DocumentEntry> {
                          auto it = docs.find(p.String());
                          if (it == docs.end()) return std::nullopt;
                          return protocol::DocumentEntry{p.Id(), it->second, 1};
                      },
                      "app/version"};
};

struct WriteCase {
    const char* name;
    std::optional<std::string> uid;
    MutationKind kind;
    const char* path;
    Value fields;
    bool allowed;
};

std::ostream& operator<<(std::ostream& out, const WriteCase& c) {
    return out << c.name;
}

class WriteRules : public ::testing::TestWithParam<WriteCase> {};

TEST_P(WriteRules, DecidesAsTheTableSays) {
    Fixture f;
    const auto& c = GetParam();
    protocol::Mutation m{c.kind, *Path::Parse(c.path), c.fields, std::nullopt};
    auto refusal = f.rules.CheckWrite(Caller{c.uid}, m);
    EXPECT_EQ(!refusal.has_value(), c.allowed)
        << c.name << (refusal ? ": " + refusal->message : "");
}

const Value kNone = Value::object();

INSTANTIATE_TEST_SUITE_P(
    Table, WriteRules,
    ::testing::Values(WriteCase{"nobody signed in writes nothing",
                                std::nullopt,
                                MutationKind::Merge,
                                "users/creator",
                                {{"a", 1}},
                                false},
                      WriteCase{"a user writes its own user document",
                                "u1",
                                MutationKind::Merge,
                                "users/u1",
                                {{"Name", "A"}},
                                true},
                      WriteCase{"a user may not write another's user document",
                                "u1",
                                MutationKind::Merge,
                                "users/creator",
                                {{"Name", "X"}},
                                false},
                      WriteCase{"a user writes its own room entry",
                                "u1",
                                MutationKind::Set,
                                "users/u1/myRooms/r1",
                                {{"Timestamp", 1}},
                                true},
                      WriteCase{"the creator invites a friend",
                                "creator",
                                MutationKind::Set,
                                "users/friend/myRooms/r1",
                                {{"Timestamp", 1}, {"Challenge", true}},
                                true},
                      WriteCase{"the invitation may carry nothing else",
                                "creator",
                                MutationKind::Set,
                                "users/friend/myRooms/r1",
                                {{"Challenge", true}, {"LeaderBoard", 1}},
                                false},
                      WriteCase{"a stranger may not invite for a room it did not create",
                                "stranger",
                                MutationKind::Set,
                                "users/friend/myRooms/r1",
                                {{"Timestamp", 1}, {"Challenge", true}},
                                false},
                      WriteCase{"nobody writes another's finished entry",
                                "creator",
                                MutationKind::Update,
                                "users/friend/myRooms/r1",
                                {{"LeaderBoard", Value::array()}},
                                false},
                      WriteCase{"anyone signed in creates a new room",
                                "stranger",
                                MutationKind::Set,
                                "allPlayRooms/new1",
                                {{"UserCount", 1}},
                                true},
                      WriteCase{"a seated player saves the snapshot",
                                "friend",
                                MutationKind::Update,
                                "allPlayRooms/r1",
                                {{"GameData", "{}"}, {"State", 1}},
                                true},
                      WriteCase{"a stranger may not save the snapshot",
                                "stranger",
                                MutationKind::Update,
                                "allPlayRooms/r1",
                                {{"GameData", "{}"}},
                                false},
                      WriteCase{"a random joiner raises the seat count",
                                "stranger",
                                MutationKind::Update,
                                "allPlayRooms/r1",
                                {{"UserCount", 2}},
                                true},
                      WriteCase{"a stranger may not delete a room", "stranger",
                                MutationKind::Delete, "allPlayRooms/r1", kNone, false},
                      WriteCase{"a seated player deletes the room", "friend", MutationKind::Delete,
                                "allPlayRooms/r1", kNone, true},
                      WriteCase{"a seat's user writes its play data",
                                "friend",
                                MutationKind::Update,
                                "allPlayRooms/r1/red/playData",
                                {{"DiceVals", {6}}},
                                true},
                      WriteCase{"not even its own seat takes a throw that is no die value",
                                "friend",
                                MutationKind::Update,
                                "allPlayRooms/r1/red/playData",
                                {{"DiceVals", {9}}},
                                false},
                      WriteCase{"another seated player may not write that play data",
                                "creator",
                                MutationKind::Update,
                                "allPlayRooms/r1/red/playData",
                                {{"DiceVals", {6}}},
                                false},
                      WriteCase{"a seat's user writes its chat",
                                "friend",
                                MutationKind::Set,
                                "allPlayRooms/r1/red/chatData",
                                {{"Message", "hi"}},
                                true},
                      WriteCase{"the creator writes its own seat's chat",
                                "creator",
                                MutationKind::Set,
                                "allPlayRooms/r1/yellow/chatData",
                                {{"Message", "hi"}},
                                true},
                      WriteCase{"a stranger may not write a seat's chat",
                                "stranger",
                                MutationKind::Set,
                                "allPlayRooms/r1/red/chatData",
                                {{"Message", "hi"}},
                                false},
                      WriteCase{"the creator lays out a seat not yet written",
                                "creator",
                                MutationKind::Set,
                                "allPlayRooms/r1/blue/info",
                                {{"Uid", ""}, {"Color", "blue"}},
                                true},
                      WriteCase{"the creator may not rewrite a friend's seat",
                                "creator",
                                MutationKind::Set,
                                "allPlayRooms/r1/red/info",
                                {{"Uid", "creator"}},
                                false},
                      WriteCase{"a joiner takes an open seat for itself",
                                "stranger",
                                MutationKind::Merge,
                                "allPlayRooms/r1/green/info",
                                {{"Uid", "stranger"}, {"Color", "green"}},
                                true},
                      WriteCase{"a joiner may not seat someone else",
                                "stranger",
                                MutationKind::Merge,
                                "allPlayRooms/r1/green/info",
                                {{"Uid", "other"}},
                                false},
                      WriteCase{"a taken seat is not open",
                                "stranger",
                                MutationKind::Merge,
                                "allPlayRooms/r1/red/info",
                                {{"Uid", "stranger"}},
                                false},
                      WriteCase{"a seat's user may not hand it over",
                                "friend",
                                MutationKind::Merge,
                                "allPlayRooms/r1/red/info",
                                {{"Uid", "other"}},
                                false},
                      WriteCase{"seats exist only for the four colours",
                                "creator",
                                MutationKind::Set,
                                "allPlayRooms/r1/purple/info",
                                {{"Uid", "creator"}},
                                false},
                      WriteCase{"seats of a room that does not exist",
                                "creator",
                                MutationKind::Set,
                                "allPlayRooms/zz/red/info",
                                {{"Uid", "creator"}},
                                false},
                      WriteCase{"a seated player deletes seat documents", "friend",
                                MutationKind::Delete, "allPlayRooms/r1/yellow/info", kNone, true},
                      WriteCase{"a stranger may not delete seat documents", "stranger",
                                MutationKind::Delete, "allPlayRooms/r1/yellow/info", kNone, false},
                      WriteCase{"room owners are internal",
                                "creator",
                                MutationKind::Set,
                                "_roomOwners/r1",
                                {{"creator", "stranger"}},
                                false},
                      WriteCase{"the version document is read-only",
                                "creator",
                                MutationKind::Set,
                                "app/version",
                                {{"Code", 9}},
                                false},
                      WriteCase{"unknown trees are closed",
                                "creator",
                                MutationKind::Set,
                                "other/doc",
                                {{"a", 1}},
                                false}));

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

TEST_P(ReadRules, DecidesAsTheTableSays) {
    Fixture f;
    const auto& c = GetParam();
    auto refusal = f.rules.CheckRead(Caller{c.uid}, *Path::Parse(c.path));
    EXPECT_EQ(!refusal.has_value(), c.allowed) << c.name;
}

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
        ReadCase{"internal records are not", "creator", "_roomOwners/r1", false}));

TEST(Projection, OtherUsersShowOnlyNameAndSocialId) {
    Fixture f;
    auto path = *Path::Parse("users/creator");
    Value seen = f.rules.Project(Caller{"u1"}, path, f.docs["users/creator"]);
    EXPECT_EQ(seen, (Value{{"Name", "Cre"}, {"FacebookId", "1"}}));
    Value own = f.rules.Project(Caller{"creator"}, path, f.docs["users/creator"]);
    EXPECT_EQ(own, f.docs["users/creator"]);
    Value room =
        f.rules.Project(Caller{"u1"}, *Path::Parse("allPlayRooms/r1"), f.docs["allPlayRooms/r1"]);
    EXPECT_EQ(room, f.docs["allPlayRooms/r1"]);
}

}  // namespace
