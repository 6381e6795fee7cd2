// The document service against what free accounts can do in numbers: fan-out that costs one
// encoding, reads and sign-ups that meet their limits, connections per user, a room's chat
// kept to its players.
#include <gtest/gtest.h>

#include <future>
#include <set>

#include "server/DocumentService.hpp"
#include "server/SqliteStore.hpp"
#include "support/FakeClient.hpp"
#include "support/ServerProcess.hpp"

namespace {

using nlohmann::json;
using testsupport::FakeClient;

// Keeps the shared tail of every message it is sent.
class TailRecorder : public FakeClient {
  public:
    using FakeClient::FakeClient;
    // Records the tail before the message is moved on, as it may not be read afterwards. The inner
    // block releases the lock before the base class runs, so the mutex is not held during its
    // work.
    void SendShared(server::Outgoing message) override {
        {
            std::lock_guard lock(mutex_);
            tails_.push_back(message.tail);
        }
        FakeClient::SendShared(std::move(message));
    }
    // Null when nothing shared has been sent yet.
    std::shared_ptr<const std::string> LastTail() {
        std::lock_guard lock(mutex_);
        return tails_.empty() ? nullptr : tails_.back();
    }

  private:
    std::mutex mutex_;
    // Holding the pointers keeps every tail alive, so a later string cannot reuse an earlier one's
    // address. Comparing addresses relies on this.
    std::vector<std::shared_ptr<const std::string>> tails_;
};

// Drives a DocumentService inside the test process, with fake clients in place of sockets, so
// limits and client addresses can be chosen freely.
class StrangerLimitsTest : public ::testing::Test {
  protected:
    // Replaces the service but keeps the store and the signer. The tests call it before their
    // clients sign in.
    void Configure(server::ServiceConfig config) {
        service.reset();
        service.emplace(store, signer, std::move(config));
    }
    // Gives the request a number that is unique across all clients of the test and waits for the
    // answer bearing it, so a push arriving in between is not taken for the answer.
    json Call(const std::shared_ptr<FakeClient>& c, json request) {
        request["id"] = nextId++;
        service->Handle(c, request.dump());
        return c->WaitResponse(request["id"]);
    }
    // Creates a client of the wanted type and signs it in anonymously. A refused sign-in leaves an
    // empty uid instead of throwing, so it shows up in the caller's next check.
    template <class C = FakeClient>
    std::shared_ptr<C> SignedIn(std::string* uid = nullptr, const std::string& address = {}) {
        auto c = std::make_shared<C>(address);
        auto r = Call(c, {{"op", "auth.anonymous"}});
        if (uid) *uid = r.value("uid", "");
        return c;
    }
    static std::string Code(const json& r) {
        return r.contains("error") ? r["error"]["code"].get<std::string>() : "ok";
    }
    // The order matters: the store lives in this directory and the service refers to store and
    // signer, so the service is destroyed first and the directory last.
    testsupport::TempDir dir;
    server::SqliteStore store{(dir.Path() / "db").string()};
    server::TokenSigner signer{std::string(32, 'k')};
    std::optional<server::DocumentService> service{std::in_place, store, signer,
                                                   server::ServiceConfig{.scryptLogN = 10}};
    std::int64_t nextId = 1;
};

TEST_F(StrangerLimitsTest, AUserDocumentIsEncodedOncePerViewHoweverManyListen) {
    std::string selfUid;
    auto self = SignedIn<TailRecorder>(&selfUid);
    std::vector<std::shared_ptr<TailRecorder>> strangers;
    for (int i = 0; i < 5; ++i) strangers.push_back(SignedIn<TailRecorder>());
    for (auto& s : strangers) {
        ASSERT_EQ(Code(Call(s, {{"op", "listen"}, {"path", "users/" + selfUid}})), "ok");
        // Takes the snapshot that follows a listen, so that the next push waited for is the change
        // made below.
        ASSERT_TRUE(s->WaitPush());
    }
    ASSERT_EQ(Code(Call(self, {{"op", "listen"}, {"path", "users/" + selfUid}})), "ok");
    ASSERT_TRUE(self->WaitPush());
    json doc{{"FacebookId", std::string(100000, 'n')}, {"NotificationToken", "private"}};
    ASSERT_EQ(Code(Call(self, {{"op", "set"}, {"path", "users/" + selfUid}, {"data", doc}})), "ok");
    // Collects addresses, not contents: five equal but separately encoded strings would count as
    // five.
    std::set<const std::string*> encodings;
    for (auto& s : strangers) {
        auto push = s->WaitPush();
        ASSERT_TRUE(push);
        EXPECT_FALSE((*push)["data"].contains("NotificationToken"));
        EXPECT_EQ((*push)["data"]["FacebookId"], doc["FacebookId"]);
        // SendShared records a tail before passing the message on, so once the push has been seen
        // its tail is there.
        encodings.insert(s->LastTail().get());
    }
    EXPECT_EQ(encodings.size(), 1u) << "every stranger shares one encoding of the change";
    // Five missing tails would also form a set of size one, holding a null, so that case is ruled
    // out here.
    EXPECT_NE(*encodings.begin(), nullptr);
    auto own = self->WaitPush();
    ASSERT_TRUE(own);
    EXPECT_EQ((*own)["data"]["NotificationToken"], "private") << "the owner sees its own view";
    // The owner's view contains the private token, so sharing the strangers' encoding would either
    // leak it to them or hide it from the owner.
    EXPECT_NE(self->LastTail().get(), *encodings.begin());
}

TEST_F(StrangerLimitsTest, ReadsAreRateLimitedPerUserAndPerAddress) {
    server::ServiceConfig config{.scryptLogN = 10};
    config.rates.readsPerUser = 3;
    config.rates.readsPerAddress = 5;
    Configure(config);
    std::string uid, neighbourUid, farUid;
    // The first two clients share an address and the third has its own, which lets the two limits
    // be told apart.
    auto reader = SignedIn(&uid, "192.0.2.1");
    auto neighbour = SignedIn(&neighbourUid, "192.0.2.1");
    auto far = SignedIn(&farUid, "192.0.2.2");
    auto get = [&](const std::shared_ptr<FakeClient>& c, const std::string& who) {
        return Call(c, {{"op", "get"}, {"path", "users/" + who}});
    };
    for (int i = 0; i < 3; ++i) ASSERT_EQ(Code(get(reader, uid)), "ok") << i;
    auto refused = get(reader, uid);
    EXPECT_EQ(Code(refused), "rate_limited");
    EXPECT_GT(refused["error"]["retryAfterMs"].get<std::int64_t>(), 0);
    // A query draws on the same budget as a get, so switching the operation does not help.
    EXPECT_EQ(Code(Call(reader, {{"op", "query"}, {"path", "users"}})), "rate_limited");
    // Another account behind the same address shares the address's budget.
    EXPECT_EQ(Code(get(neighbour, neighbourUid)), "ok");
    EXPECT_EQ(Code(get(neighbour, neighbourUid)), "ok");
    // The neighbour has used two of its own three reads, so it is the address that has run out: 3
    // + 2 = 5. The reader's two refused calls cannot have been charged, or the neighbour would
    // have been stopped earlier.
    EXPECT_EQ(Code(get(neighbour, neighbourUid)), "rate_limited");
    EXPECT_EQ(Code(get(far, farUid)), "ok") << "other addresses read on";
}

TEST_F(StrangerLimitsTest, SignUpsFromOneAddressAreLimitedPerHour) {
    server::ServiceConfig config{.scryptLogN = 10};
    config.rates.signUpsPerAddressHourly = 2;
    Configure(config);
    // One connection makes all three attempts, from an address that no other client in this test
    // uses.
    auto c = std::make_shared<FakeClient>("192.0.2.3");
    EXPECT_EQ(Code(Call(c, {{"op", "auth.anonymous"}})), "ok");
    EXPECT_EQ(Code(Call(c, {{"op", "auth.anonymous"}})), "ok");
    auto refused = Call(c, {{"op", "auth.anonymous"}});
    EXPECT_EQ(Code(refused), "rate_limited");
    EXPECT_GT(refused["error"]["retryAfterMs"].get<std::int64_t>(), 60000)
        << "an hour's budget comes back by the hour, not the minute";
    // The result comes through a callback, and the future holds the test until it has been called.
    std::promise<std::string> form;
    service->SocialRequest("social.signUp",
                           {{"handle", "newcomer"}, {"name", "N"}, {"password", "12345678"}},
                           "192.0.2.3", [&](const auto& result) {
                               // get_if gives null when the result holds something other than an
                               // error, which is reported as "ok".
                               auto* e = std::get_if<protocol::Error>(&result);
                               form.set_value(e ? e->code : "ok");
                           });
    EXPECT_EQ(form.get_future().get(), "rate_limited") << "account sign-ups share the budget";
}

TEST_F(StrangerLimitsTest, AUserHoldsABoundedNumberOfConnectionsTheNewestWinning) {
    Configure({.scryptLogN = 10, .maxConnectionsPerUser = 2});
    auto first = std::make_shared<FakeClient>();
    // The other two connections resume with this token, so all three belong to one user while the
    // limit is two.
    std::string token = Call(first, {{"op", "auth.anonymous"}})["token"];
    auto second = std::make_shared<FakeClient>(), third = std::make_shared<FakeClient>();
    EXPECT_EQ(Code(Call(second, {{"op", "auth.resume"}, {"token", token}})), "ok");
    // The second connection only reaches the limit, so nobody has to leave yet.
    EXPECT_FALSE(first->Ended());
    // A phone whose old connections died unseen is never locked out by them.
    EXPECT_EQ(Code(Call(third, {{"op", "auth.resume"}, {"token", token}})), "ok");
    EXPECT_TRUE(first->Ended()) << "the oldest connection makes room";
    // Being ended also takes the session away: a request still arriving on the old connection is
    // treated as one from nobody.
    EXPECT_EQ(Code(Call(first, {{"op", "get"}, {"path", "users/x"}})), "unauthenticated");
    EXPECT_FALSE(second->Ended());
    EXPECT_FALSE(third->Ended());
}

TEST_F(StrangerLimitsTest, ARoomsChatIsReadAndHeardByItsPlayersOnly) {
    std::string creatorUid;
    auto creator = SignedIn(&creatorUid);
    auto stranger = SignedIn();
    std::string room = Call(creator, {{"op", "add"},
                                      {"path", "allPlayRooms"},
                                      {"data", {{"NumOfPlayers", 2}, {"UserCount", 1}}}})["docId"];
    // Ends in a slash so that a document name can be appended directly.
    const std::string seat = "allPlayRooms/" + room + "/yellow/";
    ASSERT_EQ(Code(Call(creator, {{"op", "set"},
                                  {"path", seat + "chatData"},
                                  {"data", {{"Message", "my secret plan"}}}})),
              "ok");
    // Both ways of reading are tried, since a listen delivers the same contents as a get.
    for (const char* op : {"get", "listen"}) {
        EXPECT_EQ(Code(Call(stranger, {{"op", op}, {"path", seat + "chatData"}})),
                  "permission_denied")
            << op;
        // This path names the seat's whole collection. If it were open, the chat could be read
        // through it although its own document is closed.
        EXPECT_EQ(Code(Call(stranger, {{"op", op}, {"path", "allPlayRooms/" + room + "/yellow"}})),
                  "permission_denied")
            << op << " of the seat's documents";
        // The same calls succeed for the creator, so the refusals above depend on who asks and not
        // on the paths.
        EXPECT_EQ(Code(Call(creator, {{"op", op}, {"path", seat + "chatData"}})), "ok") << op;
    }
    EXPECT_EQ(Code(Call(stranger, {{"op", "get"}, {"path", "allPlayRooms/" + room}})), "ok")
        << "the room itself stays open to the random-match search";
}

}  // namespace
