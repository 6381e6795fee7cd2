// The PostgreSQL store in process: what one instance hears of another's commits.
#include "server/PgStore.hpp"

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <unistd.h>

#include <condition_variable>
#include <future>
#include <mutex>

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
    ASSERT_TRUE(Commit(*other, {Set("t/a", {{"n", 1}}), Set("t/large", large),
                                Set("t/b", {{"n", 2}}),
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
        // Ends both writers' backends (their last statement was a COMMIT), waiting for each.
        server::PgConnection admin(url);
        auto ended = server::Rows(admin.Run(
            "SELECT count(*) FILTER (WHERE pg_terminate_backend(pid, 10000)) FROM "
            "pg_stat_activity WHERE datname = current_database() AND pid <> pg_backend_pid() "
            "AND query = 'COMMIT'"));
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

}  // namespace
