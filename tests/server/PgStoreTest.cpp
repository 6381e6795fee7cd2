// The PostgreSQL store in process: what one instance hears of another's commits.
#include "server/PgStore.hpp"

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <unistd.h>

#include <condition_variable>
#include <future>
#include <map>
#include <mutex>
#include <set>

#include "server/PgConnection.hpp"
#include "support/ServerProcess.hpp"

namespace {

using protocol::Mutation;
using protocol::MutationKind;
using protocol::Path;
using protocol::Value;

// Collects the changes a store reports as made elsewhere.
class Heard {
  public:
    void Add(std::vector<server::Change> changes) {
        std::lock_guard lock(mutex_);
        for (auto& c : changes) changes_.push_back(std::move(c));
        arrived_.notify_all();
    }
    // Waits until a change of `path` arrives; returns every change heard until then.
    std::vector<server::Change> Until(const std::string& path) {
        std::unique_lock lock(mutex_);
        arrived_.wait_for(lock, std::chrono::seconds(20), [&] {
            for (const auto& c : changes_)
                if (c.path.String() == path) return true;
            return false;
        });
        return changes_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<server::Change> changes_;
};

server::CommitResult CommitNow(server::Store& store, std::vector<Mutation> batch) {
    std::promise<server::CommitResult> done;
    auto result = done.get_future();
    store.Commit(std::move(batch), {},
                 [&](server::CommitResult r) { done.set_value(std::move(r)); });
    return result.get();
}

Mutation Set(const std::string& path, Value fields) {
    return Mutation{MutationKind::Set, *Path::Parse(path), std::move(fields), std::nullopt};
}

Mutation Merge(const std::string& path, Value fields, std::optional<std::int64_t> ifVersion = {}) {
    return Mutation{MutationKind::Merge, *Path::Parse(path), std::move(fields), ifVersion};
}

bool Has(const std::vector<server::Change>& changes, const std::string& path) {
    for (const auto& c : changes)
        if (c.path.String() == path) return true;
    return false;
}

class PgStoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        url = testsupport::FreshPostgresDatabase("quartet_store_" + std::to_string(getpid()));
        if (url.empty())
            GTEST_SKIP()
                << "QUARTET_TEST_PG_URL is not set; start a cluster with tools/pg-cluster.sh";
        mine = std::make_unique<server::PgStore>(url);
        other = std::make_unique<server::PgStore>(url);
        mine->SetRemoteChangeHandler([this](auto changes) { heard.Add(std::move(changes)); });
        // Notifications reach a listener in commit order, so once this one is heard,
        // everything committed before it has been heard too.
        ASSERT_TRUE(Commit(*other, {Set("t/ready", {{"n", 0}})}));
        ASSERT_TRUE(Has(heard.Until("t/ready"), "t/ready"));
    }
    void TearDown() override {
        if (mine) mine->SetRemoteChangeHandler(nullptr);
    }
    static bool Commit(server::Store& store, std::vector<Mutation> batch) {
        return std::holds_alternative<std::vector<server::Change>>(
            CommitNow(store, std::move(batch)));
    }
    testsupport::TempDir dir;
    std::string url;
    Heard heard;
    std::unique_ptr<server::PgStore> mine, other;
};

TEST_F(PgStoreTest, AnotherInstancesBatchArrivesWithItsRows) {
    ASSERT_TRUE(Commit(*other, {Set("t/gone", {{"n", 1}})}));
    // Small documents travel in the notification, a large one is read from its row.
    Value large{{"s", std::string(20000, 'x')}};
    ASSERT_TRUE(
        Commit(*other, {Set("t/a", {{"n", 1}}), Set("t/large", large), Set("t/b", {{"n", 2}}),
                        Mutation{MutationKind::Delete, *Path::Parse("t/gone"), {}, {}}}));
    auto changes = heard.Until("t/b");
    std::map<std::string, std::optional<Value>> last;
    for (const auto& c : changes) last[c.path.String()] = c.fields;
    ASSERT_TRUE(last.count("t/a") && last.count("t/gone") && last.count("t/large"));
    EXPECT_EQ(last["t/a"], (Value{{"n", 1}}));
    EXPECT_EQ(last["t/large"], large);
    EXPECT_EQ(last["t/b"], (Value{{"n", 2}}));
    EXPECT_FALSE(last["t/gone"]) << "a deleted document arrives without fields";
}

TEST_F(PgStoreTest, AStoreHearsWhatIsCommittedTheMomentItExists) {
    Heard late;
    server::PgStore fresh(url);
    fresh.SetRemoteChangeHandler([&late](auto changes) { late.Add(std::move(changes)); });
    ASSERT_TRUE(Commit(*other, {Set("t/right-away", {{"n", 1}})}));
    EXPECT_TRUE(Has(late.Until("t/right-away"), "t/right-away"));
    fresh.SetRemoteChangeHandler(nullptr);
}

TEST_F(PgStoreTest, ItsOwnCommitsStayItsOwnAfterTheWriterReconnects) {
    ASSERT_TRUE(Commit(*mine, {Set("t/before", {{"n", 1}})}));
    {
        // Ends both writers' backends (their last statement was a commit), waiting for each.
        server::PgConnection admin(url);
        auto ended = server::Rows(admin.Run(
            "SELECT count(*) FILTER (WHERE pg_terminate_backend(pid, 10000)) FROM "
            "pg_stat_activity WHERE datname = current_database() AND pid <> pg_backend_pid() "
            "AND query LIKE '%quartet_commit%'"));
        ASSERT_GE(std::stoi(ended.at(0).at(0)), 1);
    }
    // The first commit on a dead connection fails and reconnects; one of the next succeeds.
    bool committed = false;
    for (int i = 0; i < 3 && !committed; ++i)
        committed = Commit(*mine, {Set("t/mine", {{"n", i}})});
    ASSERT_TRUE(committed);
    bool after = false;
    for (int i = 0; i < 3 && !after; ++i) after = Commit(*other, {Set("t/after", {{"n", i}})});
    ASSERT_TRUE(after);
    auto changes = heard.Until("t/after");
    ASSERT_TRUE(Has(changes, "t/after"));
    EXPECT_FALSE(Has(changes, "t/before"));
    EXPECT_FALSE(Has(changes, "t/mine")) << "its own commit was taken for another instance's";
}

TEST_F(PgStoreTest, ABatchOfLongPathsFitsInTheNotifications) {
    // Quotes double when the path is written into a notification.
    auto longPath = [](int i) {
        std::string q(250, '"');
        return "q/" + q + "/q/" + q + "/q/" + q + "/q/" + q + std::to_string(10 + i);
    };
    std::vector<Mutation> batch;
    for (int i = 0; i < 16; ++i) batch.push_back(Set(longPath(i), {{"n", i}}));
    ASSERT_TRUE(Commit(*other, std::move(batch)));
    auto changes = heard.Until(longPath(15));
    for (int i = 0; i < 16; ++i) EXPECT_TRUE(Has(changes, longPath(i))) << i;
}

TEST_F(PgStoreTest, ARowChangedBehindItsBackIsReadAgainBeforeAWriteApplies) {
    struct Case {
        const char* what;
        const char* behind;  // run with the row's last version as $1
        Mutation write;
        bool ok;
        std::optional<Value> stored;
    };
    const char* update =
        "UPDATE quartet_docs SET body = '{\"n\":5}', version = nextval('quartet_seq')"
        " WHERE parent = 't' AND id = 'x' AND version = $1::bigint";
    const char* remove =
        "DELETE FROM quartet_docs WHERE parent = 't' AND id = 'x' AND version = $1::bigint";
    const Case cases[] = {
        {"a merge keeps the fields written meanwhile", update, Merge("t/x", {{"m", 1}}), true,
         Value{{"n", 5}, {"m", 1}}},
        {"a write conditional on the version it last wrote conflicts", update,
         Merge("t/x", {{"m", 1}}, -1), false, Value{{"n", 5}}},
        {"a write conditional on no document succeeds once it is deleted", remove,
         Merge("t/x", {{"m", 1}}, 0), true, Value{{"m", 1}}},
    };
    server::PgConnection admin(url);
    for (auto c : cases) {
        auto first = CommitNow(*mine, {Set("t/x", {{"n", 1}})});
        ASSERT_TRUE(std::holds_alternative<std::vector<server::Change>>(first)) << c.what;
        auto version = std::get<std::vector<server::Change>>(first).at(0).version;
        // Written straight to the table: no notification tells the store.
        ASSERT_EQ(std::string(PQcmdTuples(admin.Run(c.behind, {std::to_string(version)}).get())),
                  "1")
            << c.what;
        if (c.write.ifVersion == -1) c.write.ifVersion = version;
        auto result = CommitNow(*mine, {c.write});
        EXPECT_EQ(std::holds_alternative<std::vector<server::Change>>(result), c.ok) << c.what;
        auto stored = mine->Get(*Path::Parse("t/x"));
        ASSERT_TRUE(stored) << c.what;
        EXPECT_EQ(stored->fields, c.stored) << c.what;
    }
}

TEST_F(PgStoreTest, OtherInstancesHearTheVersionsTheCommitsAnsweredAndTheFieldsAsWritten) {
    // Sent together, so they go out in few groups; the texts look like format() codes.
    const std::vector<std::string> texts{"%1$s", "%%", "100%", "%s%", "$1", "%2$s%1$s"};
    std::vector<std::future<server::CommitResult>> pending;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        auto done = std::make_shared<std::promise<server::CommitResult>>();
        pending.push_back(done->get_future());
        other->Commit({Set("t/%" + std::to_string(i), {{"s", texts[i]}, {"i", i}})}, {},
                      [done](server::CommitResult r) { done->set_value(std::move(r)); });
    }
    std::map<std::string, server::Change> answered;
    for (auto& f : pending) {
        auto result = f.get();
        ASSERT_TRUE(std::holds_alternative<std::vector<server::Change>>(result));
        for (auto& c : std::get<std::vector<server::Change>>(result))
            answered.emplace(c.path.String(), c);
    }
    std::set<std::int64_t> versions;
    for (const auto& [path, change] : answered) versions.insert(change.version);
    EXPECT_EQ(versions.size(), texts.size()) << "each batch has a version of its own";
    std::map<std::string, server::Change> heardLast;
    for (auto& c : heard.Until("t/%" + std::to_string(texts.size() - 1)))
        heardLast.insert_or_assign(c.path.String(), c);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        auto path = "t/%" + std::to_string(i);
        ASSERT_TRUE(heardLast.count(path) && answered.count(path)) << path;
        EXPECT_EQ(heardLast.at(path).version, answered.at(path).version) << path;
        EXPECT_EQ(heardLast.at(path).fields, (Value{{"s", texts[i]}, {"i", i}})) << path;
    }
}

}  // namespace
