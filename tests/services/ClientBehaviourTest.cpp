// The same client behaviour against the in-memory services and the real service
// (SQLite and PostgreSQL), through the public interfaces only.
#include <gtest/gtest.h>

#include "Worlds.hpp"
#include "services/InMemoryDocumentDatabase.hpp"

namespace {

using services::DocumentSnapshot;
using services::QuerySnapshot;
using services::Result;
using services::Status;
using services::Value;
using testworld::Device;

// Every test in this suite runs once per world name, with device `a` already signed in anonymously
// as `uidA`. Further devices come from `world`, which they share as their service.
class ClientBehaviour : public ::testing::TestWithParam<std::string> {
  protected:
    void SetUp() override {
        if (GetParam() == "memory") world = testworld::MakeMemoryWorld();
        if (GetParam() == "sqlite") world = testworld::MakeSqliteWorld();
        if (GetParam() == "postgres") {
            // Null means no cluster is configured. GTEST_SKIP returns from SetUp(), so the code
            // after it can rely on `world`.
            world = testworld::MakePostgresWorld();
            if (!world)
                GTEST_SKIP()
                    << "QUARTET_TEST_PG_URL is not set; start a cluster with tools/pg-cluster.sh";
        }
        a = world->NewDevice();
        uidA = a->SignInAnonymously();
    }
    // Status is an optional error: empty means success. EXPECT_FALSE(Write(...)) therefore says
    // that the write worked, and a true result carries the error code.
    Status Write(Device& d,
                 const std::function<void(services::DocumentDatabase::WriteCallback)>& start) {
        return d.Await<Status>(start);
    }
    // A missing document is a successful read whose snapshot says Exists() is false. EXPECT is
    // used because the fatal ASSERT macros need a function returning void.
    DocumentSnapshot Read(Device& d, const std::string& path) {
        auto r = d.Await<Result<DocumentSnapshot>>([&](auto done) { d.db->Get(path, done); });
        EXPECT_TRUE(r.Ok()) << r.error->message;
        return r.value;
    }
    // Declared before `a`, so the device is destroyed before the world it came from.
    std::unique_ptr<testworld::World> world;
    std::unique_ptr<Device> a;
    std::string uidA;
};

TEST_P(ClientBehaviour, EveryWriteKindAndReadBack) {
    std::string doc = "users/" + uidA;
    // Update() needs an existing document; the read below checks that the refused write did not
    // create one.
    auto missing = Write(*a, [&](auto done) { a->db->Update(doc, {{"x", 1}}, done); });
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->code, "not_found");
    EXPECT_FALSE(Read(*a, doc).Exists());
    EXPECT_FALSE(Write(*a, [&](auto done) { a->db->Set(doc, {{"a", 1}, {"b", 2}}, done); }));
    // The trailing slash names the same document. Merge() replaces b and leaves a, and the
    // Update() after it adds c, which gives a 1, b 3, c "x".
    EXPECT_FALSE(Write(*a, [&](auto done) { a->db->Merge(doc + "/", {{"b", 3}}, done); }));
    EXPECT_FALSE(Write(*a, [&](auto done) { a->db->Update(doc, {{"c", "x"}}, done); }));
    auto snapshot = Read(*a, doc);
    EXPECT_EQ(snapshot.id, uidA);
    EXPECT_TRUE(snapshot.ContainsField("c"));
    EXPECT_EQ(snapshot.ToDictionary(), (Value{{"a", 1}, {"b", 3}, {"c", "x"}}));
    // Set() replaces the whole document, so a, b and c must be gone afterwards.
    EXPECT_FALSE(Write(*a, [&](auto done) { a->db->Set(doc, {{"only", true}}, done); }));
    EXPECT_EQ(Read(*a, doc).data, (Value{{"only", true}}));
    EXPECT_FALSE(Write(*a, [&](auto done) { a->db->Delete(doc, done); }));
    EXPECT_FALSE(Read(*a, doc).Exists());
}

TEST_P(ClientBehaviour, ValuesRoundTripWithTheirTypes) {
    // The integer is 2^53 + 1, the first one a double cannot hold: a detour through floating point
    // would bring back 9007199254740992. The nested list and map check that null and bool keep
    // their types at depth too.
    Value fields{{"null", nullptr},
                 {"bool", true},
                 {"int", INT64_C(9007199254740993)},
                 {"double", 2.5},
                 {"string", "héllo"},
                 {"time", protocol::MakeTimestamp(1700000000000000)},
                 {"list", {1, "two", nullptr}},
                 {"map", {{"k", {{"deep", false}}}}}};
    std::string doc = "users/" + uidA;
    ASSERT_FALSE(Write(*a, [&](auto done) { a->db->Set(doc, fields, done); }));
    EXPECT_EQ(Read(*a, doc).data, fields);
}

TEST_P(ClientBehaviour, TheServerTimestampIsFilledByTheService) {
    std::string doc = "users/" + uidA;
    // Taken before the write, so the stored time may not be earlier. This relies on the service's
    // clock not running behind the test's.
    auto before = protocol::NowMicros();
    ASSERT_FALSE(Write(*a, [&](auto done) {
        a->db->Merge(doc, {{"LastActive", protocol::ServerTimestamp()}}, done);
    }));
    auto stored = Read(*a, doc).data["LastActive"];
    ASSERT_TRUE(protocol::IsTimestamp(stored)) << stored;
    EXPECT_GE(*protocol::TimestampMicros(stored), before);
}

TEST_P(ClientBehaviour, AddGivesFreshIdsAndTheCollectionListsThem) {
    // A set drops duplicates, so three entries prove three different ids, and the comparison with
    // the listing does not depend on its order. It also requires that the collection was empty
    // before.
    std::set<std::string> ids;
    for (int i = 0; i < 3; ++i) {
        auto r = a->Await<Result<std::string>>([&](auto done) {
            a->db->Add("allPlayRooms", {{"n", i}}, done);
        });
        ASSERT_TRUE(r.Ok());
        ids.insert(r.value);
    }
    EXPECT_EQ(ids.size(), 3u);
    auto all = a->Await<Result<QuerySnapshot>>(
        [&](auto done) { a->db->GetCollection("allPlayRooms", done); });
    ASSERT_TRUE(all.Ok());
    std::set<std::string> listed;
    for (const auto& d : all.value.documents) listed.insert(d.id);
    EXPECT_EQ(listed, ids);
}

TEST_P(ClientBehaviour, QueriesFilterOrderAndLimit) {
    // One signed-in device per name, each writing the user document of its own uid. The names are
    // inserted out of order, so insertion order cannot pass for sorting.
    std::vector<std::unique_ptr<Device>> users;
    for (const char* name : {"Dee", "Abe", "Cat", "Bob", "Cal"}) {
        users.push_back(world->NewDevice());
        std::string uid = users.back()->SignInAnonymously();
        auto& d = *users.back();
        ASSERT_FALSE(Write(d, [&](auto done) {
            d.db->Merge("users/" + uid, {{"Name", name}}, done);
        }));
    }
    // Names from "B" upwards, ascending, at most three. Abe falls below the bound, and of Bob,
    // Cal, Cat and Dee the limit drops Dee.
    protocol::Query q{*protocol::Path::Parse("users"), "Name", "B", {{"Name", false}}, 3};
    auto r = a->Await<Result<QuerySnapshot>>([&](auto done) { a->db->RunQuery(q, done); });
    ASSERT_TRUE(r.Ok());
    std::vector<std::string> names;
    for (const auto& d : r.value.documents) names.push_back(d.data["Name"]);
    EXPECT_EQ(names, (std::vector<std::string>{"Bob", "Cal", "Cat"}));
    // The flag true means descending. With the field reset no filter applies, so Dee comes first,
    // and the limit of three still holds.
    q.orderBy = {{"Name", true}};
    q.whereField.reset();
    r = a->Await<Result<QuerySnapshot>>([&](auto done) { a->db->RunQuery(q, done); });
    ASSERT_EQ(r.value.documents.size(), 3u);
    EXPECT_EQ(r.value.documents[0].data["Name"], "Dee");
}

TEST_P(ClientBehaviour, DocumentListenersSeeEveryChangeInOrderUntilStopped) {
    auto b = world->NewDevice();
    b->SignInAnonymously();
    auto room = a->Await<Result<std::string>>([&](auto done) {
        a->db->Add("allPlayRooms",
                   {{"NumOfPlayers", 2}, {"UserCount", 1}, {"State", 0}, {"Round", 1}}, done);
    });
    std::string path = "allPlayRooms/" + room.value;
    std::vector<DocumentSnapshot> seen;
    auto registration = b->db->ListenDocument(path, [&](DocumentSnapshot s) { seen.push_back(s); });
    // The first snapshot is the current state and arrives without a change. Waiting for it before
    // writing makes the later count exact.
    ASSERT_TRUE(b->RunUntil([&] { return seen.size() == 1; }));
    EXPECT_EQ(seen[0].data["Round"], 1);
    for (int i = 2; i <= 4; ++i) {
        ASSERT_FALSE(Write(*a, [&](auto done) { a->db->Update(path, {{"Round", i}}, done); }));
    }
    ASSERT_TRUE(b->RunUntil([&] { return seen.size() == 4; }));
    // Snapshot 0 shows round 1 and snapshot 3 shows round 4, so no change was skipped, doubled or
    // reordered.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(seen[i].data["Round"], i + 1);
    registration.Stop();
    // Stopping twice is allowed; the second call must change nothing.
    registration.Stop();
    EXPECT_FALSE(registration.Active());
    ASSERT_FALSE(Write(*a, [&](auto done) { a->db->Update(path, {{"Round", 9}}, done); }));
    // There is no event to wait for when nothing should arrive, so the queue runs for a while to
    // let a stray snapshot show itself.
    b->RunFor(std::chrono::milliseconds(150));
    EXPECT_EQ(seen.size(), 4u);
}

TEST_P(ClientBehaviour, AListenerOnAMissingDocumentSeesItAppearAndGo) {
    std::string path = "users/" + uidA + "/myRooms/r1";
    std::vector<bool> exists;
    auto registration =
        a->db->ListenDocument(path, [&](DocumentSnapshot s) { exists.push_back(s.Exists()); });
    ASSERT_TRUE(a->RunUntil([&] { return exists.size() == 1; }));
    // The statuses of these two writes are not looked at: a failed one would leave the listener
    // short of its three snapshots.
    Write(*a, [&](auto done) {
        a->db->Set(path, {{"Timestamp", protocol::ServerTimestamp()}}, done);
    });
    Write(*a, [&](auto done) { a->db->Delete(path, done); });
    ASSERT_TRUE(a->RunUntil([&] { return exists.size() == 3; }));
    // Missing at first, then present after Set(), then gone after Delete().
    EXPECT_EQ(exists, (std::vector<bool>{false, true, false}));
    registration.Stop();
}

TEST_P(ClientBehaviour, CollectionListenersDeliverTheWholeCollection) {
    std::string entries = "users/" + uidA + "/myRooms";
    // Each snapshot holds the full list of documents, so the last one is the newest state known.
    std::vector<QuerySnapshot> seen;
    auto registration =
        a->db->ListenCollection(entries, [&](QuerySnapshot s) { seen.push_back(s); });
    ASSERT_TRUE(a->RunUntil([&] { return seen.size() == 1; }));
    EXPECT_TRUE(seen[0].documents.empty());
    Write(*a, [&](auto done) { a->db->Set(entries + "/r1", {{"Timestamp", 1}}, done); });
    Write(*a, [&](auto done) { a->db->Set(entries + "/r2", {{"Timestamp", 2}}, done); });
    // Waits for the content rather than for a number of snapshots, so the test still passes if
    // several changes arrive in one.
    ASSERT_TRUE(a->RunUntil([&] { return !seen.empty() && seen.back().documents.size() == 2; }));
    EXPECT_EQ(seen.back().documents[0].id, "r1");
    // The merge is finished before the delete starts, so a snapshot left with one document must
    // already show the merged Timestamp 3.
    Write(*a, [&](auto done) { a->db->Merge(entries + "/r1", {{"Timestamp", 3}}, done); });
    Write(*a, [&](auto done) { a->db->Delete(entries + "/r2", done); });
    ASSERT_TRUE(a->RunUntil([&] { return seen.back().documents.size() == 1; }));
    EXPECT_EQ(seen.back().documents[0].id, "r1");
    EXPECT_EQ(seen.back().documents[0].data, (Value{{"Timestamp", 3}}));
    registration.Stop();
}

TEST_P(ClientBehaviour, ATransactionRaisesACountOncePerDeviceEvenWhenTheyRace) {
    // Three devices of one account race to raise a counter in its user document.
    auto made = a->Await<Result<services::AccessToken>>(
        [&](auto done) { a->social->SignUp("racer", "Racer", "correct horse", done); });
    ASSERT_TRUE(made.Ok());
    std::vector<std::unique_ptr<Device>> devices;
    std::string uid;
    for (int i = 0; i < 3; ++i) {
        devices.push_back(world->NewDevice());
        // Signing in with the same social token gives the three devices one uid, and so one
        // document to compete for.
        auto user = devices.back()->Await<Result<services::AuthUser>>([&](auto done) {
            devices.back()->auth->SignInWithSocialToken(made.value.tokenString, done);
        });
        ASSERT_TRUE(user.Ok());
        uid = user.value.uid;
    }
    std::string path = "users/" + uid;
    ASSERT_FALSE(Write(*devices[0], [&](auto done) {
        devices[0]->db->Set(path, {{"Count", 1}}, done);
    }));
    // Two layers of optional: an empty outer one means no answer yet, an empty inner one means the
    // transaction succeeded.
    std::vector<std::optional<Status>> results(3);
    for (int i = 0; i < 3; ++i) {
        // The three transactions start before any of them is waited for, which is what makes them
        // race. The function computes from the snapshot it is handed and nothing else, so it can
        // be run again on a newer one.
        devices[i]->db->RunTransaction(
            path,
            [](const DocumentSnapshot& s) -> std::optional<Value> {
                return Value{{"Count", s.data.value("Count", 0) + 1}};
            },
            [&results, i](Status s) { results[i] = s; });
    }
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(devices[i]->RunUntil([&] { return results[i].has_value(); }));
    for (auto& r : results) EXPECT_FALSE(*r) << (*r)->message;
    // 1 plus three increments. An update lost in the race would leave 3 or less.
    EXPECT_EQ(Read(*devices[0], path).data["Count"], 4);
}

TEST_P(ClientBehaviour, BadPathsFailThroughTheCallback) {
    // An empty path, a collection where a document is needed, a ".." segment and a path of
    // eighteen segments. Each must be reported through the callback as invalid_path, not thrown.
    for (const char* path : {"", "users", "users/../x", "a/b/c/d/e/f/g/h/i/j/k/l/m/n/o/p/q/r"}) {
        auto status = Write(*a, [&](auto done) { a->db->Set(path, {{"a", 1}}, done); });
        ASSERT_TRUE(status) << path;
        EXPECT_EQ(status->code, "invalid_path") << path;
    }
}

TEST_P(ClientBehaviour, SignInStatesAndOneSocialAccountAcrossDevices) {
    int changes = 0;
    auto phone = world->NewDevice(), tablet = world->NewDevice();
    // Counts state changes on the phone alone. Signing up with the social service is not one of
    // them, so the count is still 1 after the sign-in further down.
    phone->auth->AddStateChanged([&] { ++changes; });
    using TokenResult = Result<services::AccessToken>;
    auto made = phone->Await<TokenResult>(
        [&](auto done) { phone->social->SignUp("ann", "Ann Lee", "correct horse", done); });
    ASSERT_TRUE(made.Ok()) << made.error->message;
    EXPECT_EQ(made.value.handle, "ann");
    // The display name is passed where the password belongs, and the failed login must leave the
    // tablet logged out.
    auto wrong = tablet->Await<TokenResult>([&](auto done) {
        tablet->social->LogIn("ann", "Ann Lee", {"public_profile", "email"}, done);
    });
    ASSERT_FALSE(wrong.Ok());
    EXPECT_EQ(wrong.error->code, "invalid_credentials");
    EXPECT_FALSE(tablet->social->IsLoggedIn());
    // Handles are compared without regard to case: "ANN" collides with "ann" here, and the login
    // below succeeds as "Ann".
    auto taken = tablet->Await<TokenResult>(
        [&](auto done) { tablet->social->SignUp("ANN", "Ann", "12345678", done); });
    ASSERT_FALSE(taken.Ok());
    EXPECT_EQ(taken.error->code, "already_exists");
    auto login = tablet->Await<TokenResult>([&](auto done) {
        tablet->social->LogIn("Ann", "correct horse", {"public_profile", "email"}, done);
    });
    ASSERT_TRUE(login.Ok());
    EXPECT_TRUE(tablet->social->IsLoggedIn());
    EXPECT_EQ(login.value.permissions, (std::vector<std::string>{"public_profile", "email"}));
    auto signIn = [](Device& d, const services::AccessToken& token) {
        return d.Await<Result<services::AuthUser>>(
            [&](auto done) { d.auth->SignInWithSocialToken(token.tokenString, done); });
    };
    // Two separately obtained tokens of one social account must lead to the same user, which is
    // how an account follows its owner to a second device.
    auto onPhone = signIn(*phone, made.value), onTablet = signIn(*tablet, login.value);
    ASSERT_TRUE(onPhone.Ok());
    EXPECT_EQ(onPhone.value.uid, onTablet.value.uid);
    EXPECT_EQ(onPhone.value.displayName, "Ann Lee");
    // The user record carries the social account's own user id, so the two services can be
    // matched.
    EXPECT_EQ(onPhone.value.facebookId, phone->social->CurrentAccessToken()->userId);
    EXPECT_EQ(phone->auth->CurrentUser(), onPhone.value);
    EXPECT_EQ(changes, 1);
    // Changing the password hands out a token that replaces the tablet's current one, and signing
    // in with it must still give the same uid.
    auto changed = tablet->Await<TokenResult>([&](auto done) {
        tablet->social->ChangePassword("ann", "correct horse", "battery staple", done);
    });
    ASSERT_TRUE(changed.Ok());
    EXPECT_EQ(tablet->social->CurrentAccessToken()->tokenString, changed.value.tokenString);
    EXPECT_EQ(signIn(*tablet, changed.value).value.uid, onPhone.value.uid);
    phone->auth->SignOut();
    EXPECT_FALSE(phone->auth->CurrentUser());
    EXPECT_EQ(changes, 2);
    auto forged = phone->Await<Result<services::AuthUser>>(
        [&](auto done) { phone->auth->SignInWithSocialToken("forged", done); });
    EXPECT_FALSE(forged.Ok());
    // Device `a` signed in anonymously in SetUp() and must have kept its own account throughout.
    EXPECT_NE(a->auth->CurrentUser()->uid, onPhone.value.uid);
}

// The friend's device writes `token` into its user record, and device a invites it to a new
// room; returns the room's id.
std::string KeepTokenAndInvite(Device& a, Device& friendDevice, const std::string& friendUid,
                               const std::string& token) {
    // The token has to be in the friend's record before the invitation is written, so this waits
    // for the answer first.
    std::optional<Status> kept;
    friendDevice.db->Merge("users/" + friendUid, {{"NotificationToken", token}},
                           [&](Status s) { kept = s; });
    EXPECT_TRUE(friendDevice.RunUntil([&] { return kept.has_value(); }));
    auto room = a.Await<Result<std::string>>([&](auto done) {
        a.db->Add("allPlayRooms", {{"NumOfPlayers", 2}, {"UserCount", 1}, {"State", 0}}, done);
    });
    // The inviting device writes into the friend's myRooms, not its own; this write is what should
    // set off the push message.
    auto status = a.Await<Status>([&](auto done) {
        a.db->Set("users/" + friendUid + "/myRooms/" + room.value,
                  {{"Timestamp", protocol::ServerTimestamp()}, {"Challenge", true}}, done);
    });
    // EXPECT, since a function that returns a string cannot use ASSERT. The caller still gets the
    // room id and fails at its own wait.
    EXPECT_FALSE(status) << status->message;
    return room.value;
}

TEST_P(ClientBehaviour, AnInvitationReachesTheInvitedDeviceAsAPushMessage) {
    auto friendDevice = world->NewDevice();
    std::optional<std::string> token;
    std::vector<services::PushMessage> messages;
    // Both handlers are in place before the sign-in, so a token announced right after it is not
    // missed.
    friendDevice->push->AddTokenReceived([&](std::string t) { token = t; });
    friendDevice->push->AddMessageReceived([&](services::PushMessage m) { messages.push_back(m); });
    std::string friendUid = friendDevice->SignInAnonymously();
    ASSERT_TRUE(friendDevice->RunUntil([&] { return token.has_value(); }));
    std::string room = KeepTokenAndInvite(*a, *friendDevice, friendUid, *token);
    ASSERT_TRUE(friendDevice->RunUntil([&] { return !messages.empty(); }));
    EXPECT_EQ(messages[0].data.at("roomId"), room);
    EXPECT_TRUE(messages[0].title.has_value());
}

TEST_P(ClientBehaviour, ATokenAnnouncedAfterASecondSignInStillReachesTheDevice) {
    // The second sign-in goes out before the first session's registration is answered, so
    // the two registrations cross in some rounds; the service keeps one token per
    // connection, and the one handed to the game must be that one.
    if (!world->Real()) GTEST_SKIP() << "in memory a device keeps one token for its life";
    // Which registration is answered first varies from run to run, so several rounds with new
    // devices raise the chance of meeting the crossed order.
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        auto device = world->NewDevice();
        std::vector<services::PushMessage> messages;
        device->push->AddMessageReceived([&](services::PushMessage m) { messages.push_back(m); });
        const std::string first = device->SignInAnonymously();
        std::optional<std::string> token;
        device->push->AddTokenReceived([&](std::string t) {
            // Keeps the first token announced while the second account is current; those for the
            // first account are passed over. If it were not the one the service holds for this
            // connection, the message awaited below would not arrive.
            auto user = device->auth->CurrentUser();
            if (user && user->uid != first && !token) token = t;
        });
        const std::string second = device->SignInAnonymously();
        ASSERT_TRUE(device->RunUntil([&] { return token.has_value(); }));
        std::string room = KeepTokenAndInvite(*a, *device, second, *token);
        ASSERT_TRUE(device->RunUntil([&] { return !messages.empty(); }));
        EXPECT_EQ(messages[0].data.at("roomId"), room);
    }
}

TEST_P(ClientBehaviour, ProfilePicturesDownloadAsPngBytes) {
    auto r =
        a->Await<Result<std::string>>([&](auto done) { a->social->DownloadPicture("1234", done); });
    ASSERT_TRUE(r.Ok());
    // The first four bytes of the PNG signature. The hex escape ends after 89 because "P" is not a
    // hex digit.
    EXPECT_EQ(r.value.substr(0, 4), "\x89PNG");
}

// Builds a device by hand, with nothing but a database on an in-memory backend, because the test
// has to switch that backend offline. No sign-in is involved.
TEST(OfflineReads, InMemoryAnswerFromWhatTheDeviceLastSawThenFail) {
    auto backend = std::make_shared<services::InMemoryBackend>();
    Device d;
    d.db = std::make_shared<services::InMemoryDocumentDatabase>(backend, d.queue);
    auto read = [&](const std::string& path) {
        return d.Await<Result<DocumentSnapshot>>([&](auto done) { d.db->Get(path, done); });
    };
    d.Await<Status>([&](auto done) { d.db->Set("users/u1", {{"Name", "Ann"}}, done); });
    // The listener is registered before r1 is written and r1 is not read while online, so the
    // later offline read of it can be answered through the listener alone.
    std::vector<services::QuerySnapshot> listened;
    auto registration =
        d.db->ListenCollection("users/u1/myRooms", [&](QuerySnapshot s) { listened.push_back(s); });
    d.Await<Status>([&](auto done) { d.db->Set("users/u1/myRooms/r1", {{"Timestamp", 1}}, done); });
    EXPECT_TRUE(read("users/u1").Ok());
    backend->SetOffline(true);
    // The trailing slash must find the same remembered document. The device wrote Name alone;
    // NameKey is added by the service, so its presence shows that the stored version is returned,
    // not a copy of the device's own write.
    auto cached = read("users/u1/");
    ASSERT_TRUE(cached.Ok());
    EXPECT_EQ(cached.value.data, (Value{{"Name", "Ann"}, {"NameKey", "ann"}}))
        << "as the service stored it";
    EXPECT_EQ(read("users/u1/myRooms/r1").value.data, (Value{{"Timestamp", 1}}))
        << "seen through the listener";
    // Offline, a document the device has not seen gives an error instead of a snapshot that claims
    // it does not exist.
    auto never = read("users/u1/myRooms/none");
    ASSERT_FALSE(never.Ok());
    EXPECT_EQ(never.error->code, "unavailable");
    registration.Stop();
}

// The names must match the comparisons in SetUp(), as an unknown one would leave `world` null.
// They also end up as the suffix of each test's name.
INSTANTIATE_TEST_SUITE_P(Worlds, ClientBehaviour, ::testing::Values("memory", "sqlite", "postgres"),
                         [](const auto& info) { return info.param; });

}  // namespace
