// The document logic without sockets: a fake connection, a real SQLite store.
#include "server/DocumentService.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <set>
#include <stdexcept>

#include "protocol/Limits.hpp"
#include "server/SqliteStore.hpp"
#include "support/FakeClient.hpp"
#include "support/ServerProcess.hpp"

namespace {

using nlohmann::json;
using testsupport::FakeClient;

// The real store, whose collection reads can be made to fail.
class FlakyStore : public server::Store {
  public:
    // Holds a reference and forwards to it, so the inner store must outlive this one.
    explicit FlakyStore(server::Store& inner) : inner_(inner) {}
    std::optional<protocol::DocumentEntry> Get(const protocol::Path& path) override {
        return inner_.Get(path);
    }
    std::vector<protocol::DocumentEntry> List(const protocol::Path& collection) override {
        // Throws before the counter moves, so lists counts just the reads that were passed on to
        // the real store.
        if (failLists) throw std::runtime_error("injected read failure");
        ++lists;
        return inner_.List(collection);
    }
    void Commit(std::vector<protocol::Mutation> batch, server::CommitGuard guard,
                std::function<void(server::CommitResult)> done) override {
        inner_.Commit(std::move(batch), std::move(guard), std::move(done));
    }
    void SetRemoteChangeHandler(std::function<void(std::vector<server::Change>)> h) override {
        inner_.SetRemoteChangeHandler(std::move(h));
    }
    void Close() override { inner_.Close(); }
    std::atomic<bool> failLists{false};
    std::atomic<int> lists{0};

  private:
    server::Store& inner_;
};

// Members are built in the order they are declared and destroyed in reverse. The service therefore
// goes first, then the stores it writes to, and the directory with the database file last;
// reordering them would break that.
class DocumentServiceTest : public ::testing::Test {
  protected:
    testsupport::TempDir dir;
    server::SqliteStore sqlite{(dir.Path() / "db").string()};
    FlakyStore store{sqlite};
    server::TokenSigner signer{std::string(32, 'k')};
    // An optional, so that Reconfigure can destroy the service and build another in its place
    // while the stores and the signer stay.
    std::optional<server::DocumentService> service{std::in_place, store, signer,
                                                   server::ServiceConfig{.scryptLogN = 10}};
    std::int64_t nextId = 1;

    // Serves the rest of the test with `config` instead, over the same store.
    void Reconfigure(server::ServiceConfig config) {
        // The old service is destroyed before the new one starts on the same store. The tests that
        // use this call it before any client signs in.
        service.reset();
        service.emplace(store, signer, std::move(config));
    }
    // Sends one request and waits for its answer. The ids come from one counter shared by all
    // clients of the test, so an answer can't be mistaken for that of an earlier call. Pushes are
    // not returned here; tests take them with WaitPush.
    json Call(const std::shared_ptr<FakeClient>& c, json request) {
        request["id"] = nextId++;
        service->Handle(c, request.dump());
        return c->WaitResponse(request["id"]);
    }
    // Signs a new client in as a new anonymous user. The address matters to the tests of limits
    // per address; the others leave it empty.
    std::shared_ptr<FakeClient> SignedIn(std::string* uid = nullptr, std::string address = {}) {
        auto c = std::make_shared<FakeClient>(std::move(address));
        auto r = Call(c, {{"op", "auth.anonymous"}});
        if (uid) *uid = r.value("uid", "");
        return c;
    }
    // Reduces an answer to its error code, or "ok" when it has no error, so that tests can compare
    // success and failure in the same way.
    static std::string Code(const json& r) {
        return r.contains("error") ? r["error"]["code"].get<std::string>() : "ok";
    }
};

TEST_F(DocumentServiceTest, WritesAndReadsADocumentThroughEveryWriteKind) {
    std::string uid;
    auto c = SignedIn(&uid);
    std::string doc = "users/" + uid;
    // An update needs an existing document, while the set on the next line creates it.
    EXPECT_EQ(Code(Call(c, {{"op", "update"}, {"path", doc}, {"data", {{"a", 1}}}})), "not_found");
    EXPECT_EQ(Code(Call(c, {{"op", "set"}, {"path", doc}, {"data", {{"a", 1}, {"b", 2}}}})), "ok");
    // The set left a = 1 and b = 2. The merge replaces b, adds c and leaves a alone, which gives
    // the three fields expected below. The trailing slash must still lead to the same document.
    EXPECT_EQ(Code(Call(c, {{"op", "merge"}, {"path", doc + "/"}, {"data", {{"b", 3}, {"c", 4}}}})),
              "ok");
    EXPECT_EQ(Call(c, {{"op", "get"}, {"path", doc}})["data"],
              (json{{"a", 1}, {"b", 3}, {"c", 4}}));
    EXPECT_EQ(Code(Call(c, {{"op", "update"}, {"path", doc}, {"data", {{"a", "x"}}}})), "ok");
    // A set replaces the whole document, so a, b and c are gone afterwards. A null is stored as a
    // value and does not remove the field, as the read through a path with extra slashes shows.
    EXPECT_EQ(Code(Call(c, {{"op", "set"}, {"path", doc}, {"data", {{"z", nullptr}}}})), "ok");
    EXPECT_EQ(Call(c, {{"op", "get"}, {"path", "/" + doc + "//"}})["data"], (json{{"z", nullptr}}));
    EXPECT_EQ(Code(Call(c, {{"op", "delete"}, {"path", doc}})), "ok");
    EXPECT_EQ(Call(c, {{"op", "get"}, {"path", doc}})["exists"], false);
}

TEST_F(DocumentServiceTest, TheServerTimestampSentinelBecomesTheServerClock) {
    std::string uid;
    auto c = SignedIn(&uid);
    // The clock is read before the write and again after the read, so the stored time must lie
    // between the two. A sentinel stored as it was sent would fail the IsTimestamp check.
    auto before = protocol::NowMicros();
    Call(c, {{"op", "set"},
             {"path", "users/" + uid},
             {"data", {{"CreatedOn", protocol::ServerTimestamp()}}}});
    auto stored = Call(c, {{"op", "get"}, {"path", "users/" + uid}})["data"]["CreatedOn"];
    ASSERT_TRUE(protocol::IsTimestamp(stored)) << stored;
    EXPECT_GE(*protocol::TimestampMicros(stored), before);
    EXPECT_LE(*protocol::TimestampMicros(stored), protocol::NowMicros());
}

TEST_F(DocumentServiceTest, AddGivesAFreshIdAndTheCreatorOwnsTheRoom) {
    std::string uid;
    auto c = SignedIn(&uid);
    // Both adds send the same data, so different ids can't come from the content.
    auto a = Call(c, {{"op", "add"}, {"path", "allPlayRooms"}, {"data", {{"UserCount", 1}}}});
    auto b = Call(c, {{"op", "add"}, {"path", "allPlayRooms"}, {"data", {{"UserCount", 1}}}});
    ASSERT_EQ(Code(a), "ok");
    EXPECT_NE(a["docId"], b["docId"]);
    std::string room = "allPlayRooms/" + a["docId"].get<std::string>();
    EXPECT_EQ(
        Code(Call(c, {{"op", "set"}, {"path", room + "/yellow/info"}, {"data", {{"Uid", uid}}}})),
        "ok");
    // The creator could write a seat below its room just above; a user with no part in the room
    // may not update it.
    auto other = SignedIn();
    EXPECT_EQ(Code(Call(other, {{"op", "update"}, {"path", room}, {"data", {{"GameData", "{}"}}}})),
              "permission_denied");
}

TEST_F(DocumentServiceTest, QueriesFilterOrderAndLimit) {
    std::vector<std::shared_ptr<FakeClient>> users;
    // Each name is written by its own user, because a user can't write another's document.
    for (const char* name : {"Bea", "Al", "Cy", "Bo"}) {
        std::string uid;
        users.push_back(SignedIn(&uid));
        Call(users.back(), {{"op", "merge"},
                            {"path", "users/" + uid},
                            {"data", {{"Name", name}, {"NotificationToken", "t"}}}});
    }
    auto anonymous = SignedIn();
    // In order the names are Al, Bea, Bo, Cy. The filter from "B" drops Al, and the limit of 2
    // then leaves Bea and Bo. The names are inserted in a different order, so the result depends
    // on the sorting.
    auto r = Call(anonymous, {{"op", "query"},
                              {"path", "users"},
                              {"where", {{"field", "Name"}, {"gte", "B"}}},
                              {"orderBy", {{{"field", "Name"}}}},
                              {"limit", 2}});
    ASSERT_EQ(Code(r), "ok");
    ASSERT_EQ(r["docs"].size(), 2u);
    // The token stays private; the name's search key is the service's, for every reader.
    EXPECT_EQ(r["docs"][0]["data"], (json{{"Name", "Bea"}, {"NameKey", "bea"}}));
    EXPECT_EQ(r["docs"][1]["data"]["Name"], "Bo");
}

TEST_F(DocumentServiceTest, QueriesCannotFilterOrOrderOnAnotherUsersHiddenFields) {
    std::string uid;
    auto owner = SignedIn(&uid);
    Call(owner, {{"op", "merge"},
                 {"path", "users/" + uid},
                 {"data", {{"Name", "Ann"}, {"NotificationToken", "secret"}}}});
    auto other = SignedIn();
    // If the filter saw the hidden field, the first two bounds would match the owner's document
    // and the third would not, and a reader could narrow the value down step by step. All three
    // must give the same empty answer, with no error that would tell them apart.
    for (const char* from : {"", "secret", "secret~"}) {
        auto r = Call(other, {{"op", "query"},
                              {"path", "users"},
                              {"where", {{"field", "NotificationToken"}, {"gte", from}}}});
        ASSERT_EQ(Code(r), "ok");
        EXPECT_EQ(r["docs"].size(), 0u) << "gte " << from << ": " << r;
    }
    // Ordering is checked too, since the position or mere presence of a document would also tell
    // something about the hidden field. A document whose ordering field the reader can't see is
    // left out.
    auto ordered =
        Call(other,
             {{"op", "query"}, {"path", "users"}, {"orderBy", {{{"field", "NotificationToken"}}}}});
    EXPECT_EQ(ordered["docs"].size(), 0u) << ordered;
    // The owner still filters on its own token.
    auto own = Call(owner, {{"op", "query"},
                            {"path", "users"},
                            {"where", {{"field", "NotificationToken"}, {"gte", "secret"}}}});
    ASSERT_EQ(own["docs"].size(), 1u) << own;
    EXPECT_EQ(own["docs"][0]["data"]["NotificationToken"], "secret");
}

TEST_F(DocumentServiceTest, AConditionalWriteFailsWhenTheDocumentChanged) {
    std::string uid;
    auto c = SignedIn(&uid);
    std::string doc = "users/" + uid;
    Call(c, {{"op", "set"}, {"path", doc}, {"data", {{"UserCount", 1}}}});
    auto version = Call(c, {{"op", "get"}, {"path", doc}})["version"].get<std::int64_t>();
    // The same write is sent twice. The first commit matches the version just read and moves the
    // document on, so the second carries an outdated ifVersion and must be refused.
    json write{
        {"op", "merge"}, {"path", doc}, {"data", {{"UserCount", 2}}}, {"ifVersion", version}};
    EXPECT_EQ(Code(Call(c, {{"op", "commit"}, {"writes", {write}}})), "ok");
    EXPECT_EQ(Code(Call(c, {{"op", "commit"}, {"writes", {write}}})), "conflict");
    EXPECT_EQ(Call(c, {{"op", "get"}, {"path", doc}})["data"]["UserCount"], 2);
}

TEST_F(DocumentServiceTest, ListenersGetTheFirstSnapshotAtOnceThenOnePerChangeInOrder) {
    std::string uid;
    auto c = SignedIn(&uid);
    std::string doc = "users/" + uid + "/myRooms/r1";
    auto listen = Call(c, {{"op", "listen"}, {"path", doc}});
    ASSERT_EQ(Code(listen), "ok");
    // The document doesn't exist yet, and the listener still gets a first snapshot that says so.
    // Taking it here, and the collection's empty one below, leaves just the pushes of the writes
    // in the queue.
    auto first = c->WaitPush();
    ASSERT_TRUE(first);
    EXPECT_EQ((*first)["exists"], false);
    auto collection = Call(c, {{"op", "listen"}, {"path", "users/" + uid + "/myRooms"}});
    EXPECT_EQ((*c->WaitPush())["docs"].size(), 0u);
    for (int i = 1; i <= 5; ++i) Call(c, {{"op", "set"}, {"path", doc}, {"data", {{"n", i}}}});
    // Each of the five writes reaches both listeners, and their pushes may be interleaved in any
    // way. Each counter follows one listener, so n must run from 1 to 5 without a gap or a swap
    // within each stream.
    int seenDoc = 0, seenCollection = 0;
    while (seenDoc < 5 || seenCollection < 5) {
        auto p = c->WaitPush();
        ASSERT_TRUE(p) << "missing snapshots";
        if ((*p)["listener"] == listen["listener"]) {
            EXPECT_EQ((*p)["data"]["n"], ++seenDoc);
        } else if ((*p)["listener"] == collection["listener"]) {
            // After the first snapshot a collection listener is sent what changed.
            EXPECT_EQ((*p)["changes"][0]["data"]["n"], ++seenCollection);
        }
    }
    EXPECT_EQ(Code(Call(c, {{"op", "unlisten"}, {"listener", listen["listener"]}})), "ok");
    EXPECT_EQ(Code(Call(c, {{"op", "unlisten"}, {"listener", collection["listener"]}})), "ok");
    // A sixth write after both listeners are gone must push nothing. The wait is short because the
    // test passes by letting it run out.
    Call(c, {{"op", "set"}, {"path", doc}, {"data", {{"n", 6}}}});
    EXPECT_FALSE(c->WaitPush(std::chrono::milliseconds(200)));
}

TEST_F(DocumentServiceTest, ACollectionListenerSeesEveryConcurrentWriteOnceAndInOrder) {
    auto watcher = SignedIn();
    auto listen = Call(watcher, {{"op", "listen"}, {"path", "allPlayRooms"}});
    ASSERT_EQ(Code(listen), "ok");
    // The empty first snapshot is taken before any writer starts, so what follows in the queue
    // comes from the writes.
    EXPECT_EQ((*watcher->WaitPush())["docs"].size(), 0u);
    constexpr int kWriters = 4, kRooms = 10;
    std::vector<std::shared_ptr<FakeClient>> writers;
    for (int w = 0; w < kWriters; ++w) writers.push_back(SignedIn());
    // Requests go in without waiting, so the store groups them into shared commits.
    std::vector<std::int64_t> ids;
    // The 40 requests are queued round by round, one per writer. So ids[k] belongs to writers[k %
    // 4]: ids[5] is the second request of writers[1]. The loop that collects the answers relies on
    // this order.
    for (int i = 0; i < kRooms; ++i) {
        for (auto& w : writers) {
            json request{
                {"id", nextId}, {"op", "add"}, {"path", "allPlayRooms"}, {"data", {{"n", i}}}};
            ids.push_back(nextId++);
            service->Handle(w, request.dump());
        }
    }
    for (std::size_t k = 0; k < ids.size(); ++k)
        ASSERT_EQ(Code(writers[k % kWriters]->WaitResponse(ids[k])), "ok");
    std::set<std::string> seen;
    // The set grows by one with each push when no room is repeated. If the third push named a room
    // already seen, the size would stay at 2 while 3 is expected. After 40 pushes with one new
    // room each, no write is missing either.
    for (std::size_t expected = 1; expected <= ids.size(); ++expected) {
        auto push = watcher->WaitPush();
        ASSERT_TRUE(push) << "snapshot " << expected << " missing";
        ASSERT_EQ((*push)["changes"].size(), 1u) << *push;
        seen.insert((*push)["changes"][0]["id"].get<std::string>());
        EXPECT_EQ(seen.size(), expected) << "a room sent twice";
    }
    EXPECT_FALSE(watcher->WaitPush(std::chrono::milliseconds(200)))
        << "one snapshot per write, no more";
}

TEST_F(DocumentServiceTest, AListenWhoseFirstReadFailsAnswersOnceAndLeavesNoListener) {
    auto c = SignedIn();
    // Makes the next collection read throw inside the service, which has to turn it into an
    // "internal" answer.
    store.failLists = true;
    // A fixed id far above the few that the shared counter hands out in this test, so it can't
    // clash with them.
    json failing{{"id", 900}, {"op", "listen"}, {"path", "allPlayRooms"}};
    service->Handle(c, failing.dump());
    EXPECT_EQ(Code(c->WaitResponse(900)), "internal");
    // WaitResponse has taken the answer out, so a count of zero means that no second one was sent,
    // for instance a success after the error.
    EXPECT_EQ(c->ResponseCount(), 0u) << "one answer only";
    store.failLists = false;
    auto listen = Call(c, {{"op", "listen"}, {"path", "allPlayRooms"}});
    ASSERT_EQ(Code(listen), "ok");
    // The first snapshot has to carry the id of the new listener, not that of the failed one.
    EXPECT_EQ((*c->WaitPush())["listener"], listen["listener"]);
    ASSERT_EQ(Code(Call(c, {{"op", "add"}, {"path", "allPlayRooms"}, {"data", {{"n", 1}}}})), "ok");
    // Every listener of the path is served in one pass, so a leftover would come first.
    auto push = c->WaitPush();
    ASSERT_TRUE(push);
    EXPECT_EQ((*push)["listener"], listen["listener"]);
    EXPECT_EQ((*push)["changes"].size(), 1u);
}

TEST_F(DocumentServiceTest, CollectionListenersAreSentWhatChangedNotTheWholeCollection) {
    // Each of the 200 documents belongs to its own user. The collection is large enough for a full
    // snapshot to stand out clearly from a single change.
    std::vector<std::string> uids(200);
    for (auto& uid : uids) {
        auto c = SignedIn(&uid);
        Call(c, {{"op", "set"}, {"path", "users/" + uid}, {"data", {{"Name", "U" + uid}}}});
    }
    auto watcher = SignedIn();
    std::vector<json> listens;
    // Twenty listeners on the same path and connection, each with its own first snapshot of all
    // 200 documents. These are taken at once, so a later push with "docs" could only be a repeat
    // of the collection.
    for (int i = 0; i < 20; ++i) {
        listens.push_back(Call(watcher, {{"op", "listen"}, {"path", "users"}}));
        ASSERT_EQ((*watcher->WaitPush())["docs"].size(), uids.size());
    }
    std::string mine;
    auto me = SignedIn(&mine);
    // The 201st document. Its token must not reach the watcher, which is another user, while the
    // NameKey added by the service does.
    Call(me, {{"op", "merge"},
              {"path", "users/" + mine},
              {"data", {{"Name", "Me"}, {"NotificationToken", "t"}}}});
    for (std::size_t i = 0; i < listens.size(); ++i) {
        auto push = watcher->WaitPush();
        ASSERT_TRUE(push);
        EXPECT_FALSE(push->contains("docs")) << "the whole collection again";
        ASSERT_EQ((*push)["changes"].size(), 1u);
        // The version can't be known beforehand, so it is copied from the push itself. Comparing
        // the whole object still catches a field too many, such as the token, as well as a missing
        // one.
        EXPECT_EQ((*push)["changes"][0], (json{{"id", mine},
                                               {"data", {{"Name", "Me"}, {"NameKey", "me"}}},
                                               {"version", (*push)["changes"][0]["version"]}}))
            << "projected for the watcher, without the token";
    }
    // A deletion reaches each of the twenty listeners as a change with the id and a deleted mark,
    // so a client can drop the entry without getting the collection again.
    Call(me, {{"op", "delete"}, {"path", "users/" + mine}});
    for (std::size_t i = 0; i < listens.size(); ++i) {
        auto push = watcher->WaitPush();
        ASSERT_TRUE(push);
        EXPECT_EQ((*push)["changes"][0]["id"], mine);
        EXPECT_EQ((*push)["changes"][0]["deleted"], true);
    }
}

TEST_F(DocumentServiceTest, ListenUnlistenLoopsDoNotReReadTheCollection) {
    auto c = SignedIn();
    ASSERT_EQ(Code(Call(c, {{"op", "add"}, {"path", "allPlayRooms"}, {"data", {{"n", 1}}}})), "ok");
    // One room exists before the loop and each round adds another after unlistening. Round i must
    // therefore start with 1 + i documents: 1 in the first round, 50 in the last. An outdated copy
    // would be one short from the second round on.
    for (int i = 0; i < 50; ++i) {
        auto listen = Call(c, {{"op", "listen"}, {"path", "allPlayRooms"}});
        ASSERT_EQ((*c->WaitPush())["docs"].size(), std::size_t(1 + i));
        ASSERT_EQ(Code(Call(c, {{"op", "unlisten"}, {"listener", listen["listener"]}})), "ok");
        // Kept up to date while nobody listens, so the next first snapshot is current.
        ASSERT_EQ(Code(Call(c, {{"op", "add"}, {"path", "allPlayRooms"}, {"data", {{"n", 1}}}})),
                  "ok");
    }
    // The fifty first snapshots together cost a single read of the collection from the store.
    EXPECT_EQ(store.lists, 1);
}

// One kind of limited request. The test sends it until the budget is used up, then once more.
struct RateCase {
    const char* what;
    // Builds the request for the n-th try by the client with uid `uid`.
    std::function<json(const std::string& uid, int n)> request;
};

TEST_F(DocumentServiceTest, RepeatedRequestsAreRateLimitedPerAddressOrUserWithARetryDelay) {
    // All seven rates are set to three, so each case reaches its limit after a few calls.
    Reconfigure({.rates = {3, 3, 3, 3, 3, 3, 3}});
    const RateCase cases[] = {
        {"sign-ups", [](const std::string&, int) { return json{{"op", "auth.anonymous"}}; }},
        {"writes", [](const std::string& uid, int n) {
             return json{{"op", "set"}, {"path", "users/" + uid}, {"data", {{"n", n}}}};
         }},
        {"listens", [](const std::string& uid, int) {
             return json{{"op", "listen"}, {"path", "users/" + uid}};
         }},
        {"push registrations", [](const std::string&, int) { return json{{"op", "push.register"}}; }},
    };
    int address = 1;
    for (const auto& c : cases) {
        std::string uid, otherUid;
        // Each case from its own address, so the sign-ups of one do not count for the next.
        auto client = SignedIn(&uid, "192.0.2." + std::to_string(address++));
        // The second client has its own address as well as its own user, so it must be unaffected
        // whether a limit counts by address or by user.
        auto other = SignedIn(&otherUid, "192.0.2." + std::to_string(address++));
        int allowed = std::string(c.what) == "sign-ups" ? 2 : 3;  // signing in took one
        for (int n = 0; n < allowed; ++n)
            EXPECT_EQ(Code(Call(client, c.request(uid, n))), "ok") << c.what << " " << n;
        // One request past the budget. The try number 9 just gives the write a value not used
        // before.
        auto refused = Call(client, c.request(uid, 9));
        EXPECT_EQ(Code(refused), "rate_limited") << c.what;
        // A minute holds three tokens, so one is back after about 20 s.
        EXPECT_GT(refused["error"]["retryAfterMs"].get<std::int64_t>(), 15000) << c.what;
        EXPECT_LE(refused["error"]["retryAfterMs"].get<std::int64_t>(), 20000) << c.what;
        EXPECT_EQ(Code(Call(other, c.request(otherUid, 0))), "ok") << c.what << ": others too";
    }
    // Just one write was refused in the four cases, so the counter of that limit stands at 1.
    EXPECT_NE(service->Metrics().Render().find("quartet_limit_hits_total{limit=\"writes\"} 1"),
              std::string::npos);
}

TEST_F(DocumentServiceTest, SessionResumesFromOneAddressAreLimitedOnlyWhenRefused) {
    Reconfigure({.rates = {3, 3, 3, 3, 3, 3, 3}});
    auto first = std::make_shared<FakeClient>("192.0.2.50");
    auto token = Call(first, {{"op", "auth.anonymous"}})["token"];
    // Many players behind one address reconnecting at once all get their sessions back.
    for (int n = 0; n < 10; ++n) {
        auto device = std::make_shared<FakeClient>("192.0.2.50");
        EXPECT_EQ(Code(Call(device, {{"op", "auth.resume"}, {"token", token}})), "ok") << n;
    }
    // A new connection from the same address. Its three forged tokens are each refused as invalid
    // and spend the budget, so the fourth is stopped by the limit before the token matters. That
    // holds for the good token too, since the budget belongs to the address.
    auto guesser = std::make_shared<FakeClient>("192.0.2.50");
    for (int n = 0; n < 3; ++n)
        EXPECT_EQ(
            Code(Call(guesser, {{"op", "auth.resume"}, {"token", "forged" + std::to_string(n)}})),
            "invalid_token")
            << n;
    EXPECT_EQ(Code(Call(guesser, {{"op", "auth.resume"}, {"token", "forged"}})), "rate_limited");
    EXPECT_EQ(Code(Call(guesser, {{"op", "auth.resume"}, {"token", token}})), "rate_limited")
        << "an address that spent its budget on refused resumes waits";
}

TEST_F(DocumentServiceTest, AUsersStorageUnderItsPathsIsLimitedInDocumentsAndBytes) {
    // Three documents and 4000 bytes for each user.
    Reconfigure({.quota = {3, 4000}});
    // Returns just the code, since this test never looks at the rest of an answer.
    auto call = [&](const std::shared_ptr<FakeClient>& c, json request) {
        return Code(Call(c, std::move(request)));
    };
    std::string uid, otherUid;
    auto c = SignedIn(&uid);
    auto other = SignedIn(&otherUid);
    // Builds an entry whose size is set by pad, so the same helper can hit either the limit on
    // documents or the one on bytes.
    auto entry = [&](const std::string& owner, const std::string& room, std::size_t pad) {
        return json{{"op", "set"},
                    {"path", "users/" + owner + "/myRooms/" + room},
                    {"data", {{"Timestamp", 1}, {"Pad", std::string(pad, 'x')}}}};
    };
    // The user's own document counts as well. With r1 and r2 it makes three, which is why r3 is
    // refused below.
    EXPECT_EQ(call(c, {{"op", "set"}, {"path", "users/" + uid}, {"data", {{"Name", "Q"}}}}), "ok");
    EXPECT_EQ(call(c, entry(uid, "r1", 10)), "ok");
    EXPECT_EQ(call(c, entry(uid, "r2", 10)), "ok");
    EXPECT_EQ(call(c, entry(uid, "r3", 10)), "quota_exceeded") << "a fourth document";
    EXPECT_EQ(call(c, entry(uid, "r2", 20)), "ok") << "rewriting an entry adds none";
    // The padding alone is longer than the 4000 bytes allowed, while the number of documents would
    // stay at three. So this refusal comes from the bytes.
    EXPECT_EQ(call(c, entry(uid, "r2", 5000)), "quota_exceeded") << "past the bytes";
    EXPECT_EQ(call(c, entry(otherUid, "r1", 10)), "permission_denied");
    EXPECT_EQ(call(other, entry(otherUid, "r1", 10)), "ok") << "another user has its own";
    // Deleting r1 brings the count from three to two, so the r3 refused earlier now fits.
    EXPECT_EQ(call(c, {{"op", "delete"}, {"path", "users/" + uid + "/myRooms/r1"}}), "ok");
    EXPECT_EQ(call(c, entry(uid, "r3", 10)), "ok") << "room again after a delete";
}

TEST_F(DocumentServiceTest, AWholeGameStaysFarInsideTheDefaultQuotaAndIsCountedExactly) {
    std::string uid;
    auto c = SignedIn(&uid);
    auto ok = [&](json request) { ASSERT_EQ(Code(Call(c, std::move(request))), "ok"); };
    ok({{"op", "set"}, {"path", "users/" + uid}, {"data", {{"Name", "Player"}}}});
    // The add answers with the new room's id, from which the paths of the entry and the seats are
    // built.
    std::string room = Call(c, {{"op", "add"},
                                {"path", "allPlayRooms"},
                                {"data", {{"NumOfPlayers", 4}, {"UserCount", 1}, {"State", 0}}}})
                           ["docId"];
    ok({{"op", "set"},
        {"path", "users/" + uid + "/myRooms/" + room},
        {"data", {{"Timestamp", protocol::ServerTimestamp()}}}});
    const std::string seats = "allPlayRooms/" + room + "/";
    // Four seats with three documents each make 12. The user, the entry and the room bring the
    // total to the 15 expected below.
    for (const char* colour : {"red", "green", "yellow", "blue"}) {
        ok({{"op", "set"},
            {"path", seats + colour + "/info"},
            {"data", {{"Uid", std::string(colour) == "yellow" ? uid : ""}, {"Color", colour}}}});
        ok({{"op", "set"}, {"path", seats + colour + "/playData"}, {"data", json::object()}});
        ok({{"op", "set"}, {"path", seats + colour + "/chatData"}, {"data", json::object()}});
    }
    json dice = json::array(), pieces = json::array();
    // Both lists grow by one item a turn and are sent whole each time, as a game would. The 600
    // rewrites add no document, and the byte count must follow the change in size: adding the full
    // size at each write would end far too high.
    for (int turn = 0; turn < 300; ++turn) {
        dice.push_back(turn % 6 + 1);
        pieces.push_back("yellow " + std::to_string(turn % 4 + 1));
        ok({{"op", "update"},
            {"path", seats + "yellow/playData"},
            {"data", {{"DiceVals", dice}, {"PieceVals", pieces}}}});
        ok({{"op", "merge"},
            {"path", seats + "yellow/chatData"},
            {"data", {{"Message", "good move " + std::to_string(turn)}}}});
    }
    // Read straight from the SQLite store, because a client is refused this path, as the last line
    // of the test checks.
    auto usage = sqlite.Get(server::UsagePath(uid));
    ASSERT_TRUE(usage) << "the user's usage is recorded";
    EXPECT_EQ(usage->fields["documents"], 15) << "user, entry, room and 12 seat documents";
    std::vector<std::string> stored{"users/" + uid, "users/" + uid + "/myRooms/" + room,
                                    "allPlayRooms/" + room};
    for (const char* colour : {"red", "green", "yellow", "blue"}) {
        for (const char* kind : {"info", "playData", "chatData"})
            stored.push_back(seats + colour + "/" + kind);
    }
    // Sums the JSON text of the fields as they are stored now. The service keeps its total up to
    // date write by write, so an error in one of the many steps would show as a difference here.
    std::size_t bytes = 0;
    for (const auto& path : stored)
        bytes += sqlite.Get(*protocol::Path::Parse(path))->fields.dump().size();
    EXPECT_EQ(usage->fields["bytes"], bytes) << "the bytes of exactly what is stored";
    // An anonymous player's small quota still holds ten such games at once, a social
    // account's a hundred.
    server::StorageQuota defaults;
    // Multiplying the usage avoids rounding: 15 documents times 10 must stay below the anonymous
    // limit, and 15 times 100 below the other one.
    EXPECT_LT(usage->fields["documents"].get<std::size_t>() * 10, defaults.anonymousDocuments);
    EXPECT_LT(usage->fields["bytes"].get<std::size_t>() * 10, defaults.anonymousBytes);
    EXPECT_LT(usage->fields["documents"].get<std::size_t>() * 100, defaults.documents);
    EXPECT_LT(usage->fields["bytes"].get<std::size_t>() * 100, defaults.bytes);
    EXPECT_EQ(Code(Call(c, {{"op", "get"}, {"path", "_usage/" + uid}})), "permission_denied");
}

TEST_F(DocumentServiceTest, SeatsAJoinerWritesCountForTheJoinerNotTheRoomsCreator) {
    server::ServiceConfig config;
    // Four documents, and bytes enough that they play no part in this test.
    config.quota = {4, 1u << 20};
    server::DocumentService first{store, signer, config};
    // Like the fixture's Call, but takes the service to send to, since this test runs two over one
    // store.
    auto call = [&](server::DocumentService& to, const std::shared_ptr<FakeClient>& c,
                    json request) {
        request["id"] = nextId++;
        to.Handle(c, request.dump());
        return c->WaitResponse(request["id"]);
    };
    std::string creatorUid, joinerUid;
    auto creator = std::make_shared<FakeClient>(), joiner = std::make_shared<FakeClient>();
    creatorUid = call(first, creator, {{"op", "auth.anonymous"}})["uid"];
    joinerUid = call(first, joiner, {{"op", "auth.anonymous"}})["uid"];
    std::string room =
        call(first, creator,
             {{"op", "add"},
              {"path", "allPlayRooms"},
              {"data", {{"NumOfPlayers", 2}, {"UserCount", 1}, {"State", 0}}}})["docId"];
    const std::string seats = "allPlayRooms/" + room + "/";
    ASSERT_EQ(Code(call(first, creator,
                        {{"op", "set"},
                         {"path", seats + "red/info"},
                         {"data", {{"Uid", ""}, {"Color", "red"}}}})),
              "ok");
    // The joiner needs the room's current version for the condition in its commit.
    auto read = call(first, joiner, {{"op", "get"}, {"path", "allPlayRooms/" + room}});
    // The room's count and the seat change in one commit, so the seat can't be taken without being
    // counted, nor counted without being taken. If someone else had changed the room since the
    // read, ifVersion would refuse both.
    ASSERT_EQ(Code(call(first, joiner,
                        {{"op", "commit"},
                         {"writes",
                          {{{"op", "update"},
                            {"path", "allPlayRooms/" + room},
                            {"data", {{"UserCount", 2}}},
                            {"ifVersion", read["version"]}},
                           {{"op", "merge"},
                            {"path", seats + "red/info"},
                            {"data", {{"Uid", joinerUid}, {"Color", "red"}}}}}}})),
              "ok");
    // Writes one of the joiner's seat documents through the given service and returns the code.
    auto seat = [&](server::DocumentService& to, const char* kind) {
        return Code(
            call(to, joiner,
                 {{"op", "set"}, {"path", seats + "red/" + kind}, {"data", json::object()}}));
    };
    // Reads the count from the store, so it shows what was recorded, whichever service did it.
    auto documents = [&](const std::string& uid) {
        return sqlite.Get(server::UsagePath(uid))->fields["documents"].get<int>();
    };
    // What the joiner rewrote (the room's count, its seat) is the joiner's now; with its two
    // seat documents that fills its quota of four.
    ASSERT_EQ(seat(first, "playData"), "ok");
    ASSERT_EQ(seat(first, "chatData"), "ok");
    // Its own user document would be the joiner's fifth, after the room, red/info, playData and
    // chatData. The same request is used again once there is room.
    auto own = json{{"op", "set"}, {"path", "users/" + joinerUid}, {"data", {{"Name", "J"}}}};
    EXPECT_EQ(Code(call(first, joiner, own)), "quota_exceeded") << "the joiner is full";
    EXPECT_EQ(documents(joinerUid), 4);
    // The creator had written the room and red/info. Both moved to the joiner when it rewrote
    // them, which takes the creator from two to zero.
    EXPECT_EQ(documents(creatorUid), 0) << "nothing the joiner wrote is the creator's";
    // Another player's delete gives the payer its room back, also on a restarted server.
    server::DocumentService restarted{store, signer, config};
    ASSERT_EQ(Code(call(restarted, creator, {{"op", "delete"}, {"path", seats + "red/chatData"}})),
              "ok");
    // The creator deletes the document, but the joiner's count goes from four to three, because
    // the joiner wrote it last. That leaves room for the fourth document below.
    EXPECT_EQ(documents(joinerUid), 3);
    EXPECT_EQ(Code(call(restarted, joiner, own)), "ok") << "room again after the delete";
    EXPECT_EQ(documents(creatorUid), 0) << "deleting what another paid for frees nothing";
}

TEST_F(DocumentServiceTest, ListenersPerConnectionAreLimited) {
    std::string uid;
    auto c = SignedIn(&uid);
    // Listening again to the same path counts as another listener, so one document is enough to
    // reach the limit. The next listen must be refused.
    for (std::size_t i = 0; i < protocol::kMaxListenersPerConnection; ++i)
        ASSERT_EQ(Code(Call(c, {{"op", "listen"}, {"path", "users/" + uid}})), "ok");
    EXPECT_EQ(Code(Call(c, {{"op", "listen"}, {"path", "users/" + uid}})), "limit_exceeded");
}

TEST_F(DocumentServiceTest, AChallengeEntrySendsThePushMessageToTheInvitedUser) {
    std::string creator, invited;
    auto a = SignedIn(&creator);
    auto b = SignedIn(&invited);
    // The token ties pushes to this client. Storing it in the invited user's document is what lets
    // the service find where to send the message.
    auto token = Call(b, {{"op", "push.register"}})["token"];
    Call(b,
         {{"op", "merge"}, {"path", "users/" + invited}, {"data", {{"NotificationToken", token}}}});
    auto room = Call(a, {{"op", "add"},
                         {"path", "allPlayRooms"},
                         {"data", {{"NumOfPlayers", 2}, {"UserCount", 1}}}})["docId"]
                    .get<std::string>();
    // The creator writes into another user's myRooms, which is accepted here for an entry with
    // Challenge set that names its room. The same write triggers the push.
    auto r = Call(a, {{"op", "set"},
                      {"path", "users/" + invited + "/myRooms/" + room},
                      {"data", {{"Timestamp", protocol::ServerTimestamp()}, {"Challenge", true}}}});
    ASSERT_EQ(Code(r), "ok");
    // The message arrives at the invited client, not at the one that wrote the entry. Its roomId
    // is the last part of the path that was written.
    auto push = b->WaitPush();
    ASSERT_TRUE(push);
    EXPECT_EQ((*push)["push"], "message");
    EXPECT_EQ((*push)["data"]["roomId"], room);
    EXPECT_TRUE((*push)["notification"].contains("title"));
}

// One bad request as raw text, so that broken JSON can be sent too, with the error code it must
// get. "$UID" in the text stands for the id of the signed-in user, which is known only when the
// test runs.
struct BadInput {
    const char* name;
    std::string text;
    const char* code;
};

// GoogleTest uses this to print a parameter, so a failing row shows up by its name.
std::ostream& operator<<(std::ostream& out, const BadInput& c) {
    return out << c.name;
}

// Adds the table's rows as parameters to the fixture, so each row starts with a new store and
// service.
class DocumentServiceBadInput : public DocumentServiceTest,
                                public ::testing::WithParamInterface<BadInput> {};

TEST_P(DocumentServiceBadInput, GetsOneErrorAndChangesNothing) {
    std::string uid;
    auto c = SignedIn(&uid);
    // A known document, read again at the end to show that the refused request left it as it was.
    Call(c, {{"op", "set"}, {"path", "users/" + uid}, {"data", {{"keep", 1}}}});
    std::string text = GetParam().text;
    // Replaces each placeholder in turn; 4 is the length of "$UID".
    for (std::string::size_type at; (at = text.find("$UID")) != std::string::npos;)
        text.replace(at, 4, uid);
    service->Handle(c, text);
    // With exceptions off, broken JSON gives a discarded value that is not an object. The
    // malformed row has an id of 1 in its text, yet it can't be read, so its answer is awaited
    // under 0, like that of the row without an id. The others are answered under 7.
    auto parsed = json::parse(text, nullptr, false);
    bool hasId = parsed.is_object() && parsed.contains("id") && parsed["id"].is_number_integer();
    auto r = c->WaitResponse(hasId ? parsed["id"].get<std::int64_t>() : 0);
    EXPECT_EQ(Code(r), GetParam().code) << GetParam().name << ": " << r;
    // The one answer has been taken already, so nothing may be left.
    EXPECT_EQ(c->ResponseCount(), 0u);
    EXPECT_EQ(Call(c, {{"op", "get"}, {"path", "users/" + uid}})["data"], (json{{"keep", 1}}));
}

// Each row is meant to break one rule. The path that is too deep has 18 parts, an even number like
// that of a document, so it is refused for its depth and not as a collection. "///" has nothing
// between its slashes and counts as empty.
INSTANTIATE_TEST_SUITE_P(
    Table, DocumentServiceBadInput,
    ::testing::Values(
        BadInput{"malformed JSON", "{\"id\":1,\"op\":", "bad_request"},
        BadInput{"not an object", "[1,2]", "bad_request"},
        BadInput{"no id", R"({"op":"get","path":"users/$UID"})", "bad_request"},
        BadInput{"unknown op", R"({"id":7,"op":"explode"})", "unknown_op"},
        BadInput{"path of the wrong type", R"({"id":7,"op":"get","path":5})", "invalid_argument"},
        BadInput{"dot-dot path",
                 R"({"id":7,"op":"set","path":"users/../users/$UID","data":{"a":1}})",
                 "invalid_path"},
        BadInput{"empty path", R"({"id":7,"op":"get","path":"///"})", "invalid_path"},
        BadInput{"too deep", R"({"id":7,"op":"get","path":"a/b/c/d/e/f/g/h/i/j/k/l/m/n/o/p/q/r"})",
                 "invalid_path"},
        BadInput{"collection where a document is needed",
                 R"({"id":7,"op":"set","path":"users","data":{"a":1}})", "invalid_path"},
        BadInput{"data not a map", R"({"id":7,"op":"set","path":"users/$UID","data":[1]})",
                 "invalid_argument"},
        BadInput{"reserved field name",
                 R"({"id":7,"op":"merge","path":"users/$UID","data":{"$x":1}})",
                 "invalid_argument"},
        BadInput{"another user's data",
                 R"({"id":7,"op":"set","path":"users/someone","data":{"a":1}})",
                 "permission_denied"},
        BadInput{"forged token", R"({"id":7,"op":"auth.resume","token":"eyJ1aWQiOiJ4In0.AAAA"})",
                 "invalid_token"},
        BadInput{"bad limit", R"({"id":7,"op":"query","path":"users","limit":-1})",
                 "invalid_argument"},
        BadInput{"empty commit", R"({"id":7,"op":"commit","writes":[]})", "invalid_argument"},
        BadInput{"bad push token", R"({"id":7,"op":"push.register","token":"../x"})",
                 "invalid_argument"},
        BadInput{"log-in by name alone", R"({"id":7,"op":"social.login","name":"Ann"})",
                 "invalid_argument"},
        BadInput{"wrong protocol version", R"({"id":7,"op":"hello","version":99})",
                 "version_mismatch"}));

TEST_F(DocumentServiceTest, OversizeDocumentsAndMessagesAreRefused) {
    std::string uid;
    auto c = SignedIn(&uid);
    // The string alone is as long as the document limit, so the field name and the quotes around
    // it take the document past it.
    json big{{"op", "set"},
             {"path", "users/" + uid},
             {"data", {{"blob", std::string(protocol::kMaxDocumentBytes, 'x')}}}};
    EXPECT_EQ(Code(Call(c, big)), "too_large");
    // One byte over the limit for a message. No id can be read from it, so the answer comes under
    // 0, and "too_large" instead of "bad_request" shows that the size is checked before the text
    // is parsed.
    std::string huge(protocol::kMaxMessageBytes + 1, ' ');
    service->Handle(c, huge);
    EXPECT_EQ(Code(c->WaitResponse(0)), "too_large");
}

TEST_F(DocumentServiceTest, TokensResumeTheSameUserAndExpire) {
    auto c = std::make_shared<FakeClient>();
    auto signIn = Call(c, {{"op", "auth.anonymous"}});
    auto other = std::make_shared<FakeClient>();
    // The token works on another connection and leads to the same user.
    auto resumed = Call(other, {{"op", "auth.resume"}, {"token", signIn["token"]}});
    EXPECT_EQ(resumed["uid"], signIn["uid"]);
    // A lifetime of -1 makes the token expired as soon as it is issued. It is signed with the
    // service's own signer, so its age is the one reason to refuse it.
    auto expired = signer.Issue("session", {{"uid", "u"}}, -1);
    EXPECT_EQ(Code(Call(other, {{"op", "auth.resume"}, {"token", expired}})), "token_expired");
    // The opposite case: a token with 60 seconds left but signed with a different key, so it fails
    // on the signature.
    server::TokenSigner otherKey{std::string(32, 'z')};
    EXPECT_EQ(Code(Call(other, {{"op", "auth.resume"},
                                {"token", otherKey.Issue("session", {{"uid", "u"}}, 60)}})),
              "invalid_token");
    // Signing out ends the session of the open connection, so even a read is then refused for lack
    // of a user, not for lack of permission.
    Call(other, {{"op", "auth.signOut"}});
    EXPECT_EQ(Code(Call(other, {{"op", "get"}, {"path", "users/x"}})), "unauthenticated");
}

}  // namespace
