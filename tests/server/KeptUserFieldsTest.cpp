// User records written before the service kept their name keys and handles get them when a
// server starts on the database, on SQLite and on PostgreSQL, and are then found by search.
#include <gtest/gtest.h>

#include <unistd.h>

#include <future>

#include "server/KeptUserFields.hpp"
#include "support/ServerProcess.hpp"
#include "support/WsTestClient.hpp"

namespace {

using nlohmann::json;
using protocol::Mutation;
using protocol::MutationKind;
using protocol::Path;
using protocol::Value;

// Fixture run once per store named in the instantiation at the end. It settles only which database
// `url` names; each test opens that database itself, so the same bodies cover both stores. `dir`
// holds the SQLite file and, in the server test, the secret's path for either store.
class KeptUserFields : public ::testing::TestWithParam<std::string> {
  protected:
    void SetUp() override {
        // The process id in the database name keeps test processes that run side by side on one
        // PostgreSQL server apart.
        url = GetParam() == "sqlite" ? "sqlite:" + (dir.Path() / "db").string()
                                     : testsupport::FreshPostgresDatabase("quartet_kept_fields_" +
                                                                          std::to_string(getpid()));
        // A skip in SetUp also keeps the test body from running, so the bodies can rely on a
        // usable `url`.
        if (url.empty()) GTEST_SKIP() << "QUARTET_TEST_PG_URL is not set";
    }
    // The records as an earlier version of the service left them: names without keys, and
    // accounts whose handles the records do not hold.
    static void WriteOldRecords(server::Store& store) {
        // The parse result is dereferenced unchecked, so every path passed in must be a valid one.
        auto set = [](const std::string& path, Value fields) {
            return Mutation{MutationKind::Set, *Path::Parse(path), std::move(fields), std::nullopt};
        };
        // Each named user ties to an account twice over: `users/f1` matches the account's `uid`
        // f1, and its FacebookId 101 matches that account's `id`. `aguest` has neither a name nor
        // an account.
        std::vector<Mutation> batch{
            set("_accounts/emile.z",
                {{"id", "101"}, {"uid", "f1"}, {"handle", "emile.z"}, {"name", "Émile"}}),
            set("_accounts/bob",
                {{"id", "102"}, {"uid", "f2"}, {"handle", "bob"}, {"name", "bob"}}),
            set("users/f1", {{"Name", "Émile"}, {"FacebookId", "101"}}),
            set("users/f2", {{"Name", "bob"}, {"FacebookId", "102"}}),
            set("users/aguest", {{"CreatedOn", 1}}),
        };
        // Commit reports through a callback; the promise turns that into a blocking wait, which
        // also keeps `done` alive until the callback has set it.
        std::promise<server::CommitResult> done;
        store.Commit(batch, {}, [&](server::CommitResult r) { done.set_value(std::move(r)); });
        auto result = done.get_future().get();
        // A failed ASSERT returns from this helper only, which is why callers wrap it in
        // ASSERT_NO_FATAL_FAILURE.
        ASSERT_FALSE(std::holds_alternative<protocol::Error>(result));
    }
    testsupport::TempDir dir;
    std::string url;
};

TEST_P(KeptUserFields, AreFilledInOnceForEveryOldRecord) {
    auto store = server::OpenStore(url);
    ASSERT_NO_FATAL_FAILURE(WriteOldRecords(*store));
    // Three user records exist, but only f1 and f2 count as filled in.
    EXPECT_EQ(server::FillKeptUserFields(*store), 2u);
    // Comparing the whole record also proves the old fields survive. The key is the name without
    // accent or capital, while the handle is the account's.
    EXPECT_EQ(store->Get(*Path::Parse("users/f1"))->fields, (Value{{"Name", "Émile"},
                                                                   {"FacebookId", "101"},
                                                                   {"NameKey", "emile"},
                                                                   {"Handle", "emile.z"}}));
    EXPECT_EQ(store->Get(*Path::Parse("users/f2"))->fields["Handle"], "bob");
    EXPECT_EQ(store->Get(*Path::Parse("users/aguest"))->fields, (Value{{"CreatedOn", 1}}))
        << "a guest without a name gets nothing";
    EXPECT_EQ(server::FillKeptUserFields(*store), 0u) << "done once";
    store->Close();
}

TEST_P(KeptUserFields, AServerStartingOnOldRecordsFindsThemBySearch) {
    {
        // The scope closes this store before the server process opens the same database.
        auto store = server::OpenStore(url);
        ASSERT_NO_FATAL_FAILURE(WriteOldRecords(*store));
        store->Close();
    }
    testsupport::ServerProcess server(url, dir.Path() / "secret");
    testsupport::WsTestClient client(server.Port());
    client.SignInAnonymously();
    // The old records hold no NameKey, so a hit proves that the server filled it in. Of the keys,
    // "emile" starts with "emi" and "bob" does not, hence exactly one document.
    auto found = client.Call(
        {{"op", "query"}, {"path", "users"}, {"where", {{"field", "NameKey"}, {"prefix", "emi"}}}});
    ASSERT_EQ(testsupport::ResultCode(found), "ok") << found;
    ASSERT_EQ(found["docs"].size(), 1u) << found;
    EXPECT_EQ(found["docs"][0]["data"]["Handle"], "emile.z");
    EXPECT_EQ(found["docs"][0]["data"]["Name"], "Émile");
}

INSTANTIATE_TEST_SUITE_P(Stores, KeptUserFields, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return info.param; });

}  // namespace
