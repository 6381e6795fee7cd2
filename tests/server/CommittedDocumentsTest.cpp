// The committed documents the SQLite committer's checks read instead of the file: they follow
// every commit, see the earlier batches of their own group, and never keep a rolled-back write.
#include "server/CommittedDocuments.hpp"

#include <gtest/gtest.h>

#include <future>

#include "server/SqliteStore.hpp"
#include "support/ServerProcess.hpp"

namespace {

using protocol::Mutation;
using protocol::MutationKind;
using protocol::Path;
using protocol::Value;
using server::CommitGuard;
using server::CommitResult;
using server::DocumentReader;

Mutation Set(const std::string& path, Value fields) {
    return Mutation{MutationKind::Set, *Path::Parse(path), std::move(fields), std::nullopt};
}

class CommittedDocumentsStore : public ::testing::Test {
  protected:
    // Commits `batch`; its check records what it reads at `seen` (the field "n", -1: none).
    std::future<CommitResult> Commit(std::vector<Mutation> batch, const std::string& seen = {},
                                     std::function<void()> during = {}) {
        auto done = std::make_shared<std::promise<CommitResult>>();
        auto result = done->get_future();
        CommitGuard guard;
        guard.check = [this, seen, during](const DocumentReader& read, std::vector<Mutation>&) {
            if (!seen.empty()) {
                auto doc = read(*Path::Parse(seen));
                reads.push_back(doc ? doc->fields.value("n", -1) : -1);
            }
            if (during) during();
            return std::optional<protocol::Error>();
        };
        store.Commit(std::move(batch), std::move(guard),
                     [done](CommitResult r) { done->set_value(std::move(r)); });
        return result;
    }
    // Commits a batch alone in its group and holds the committer in it until `release`;
    // returns once the committer is held, so what is queued next shares the next group.
    std::future<CommitResult> HoldCommitter(std::shared_future<void> release) {
        auto started = std::make_shared<std::promise<void>>();
        auto held = Commit({Set("rooms/held", {{"n", 0}})}, {}, [started, release] {
            started->set_value();
            release.wait();
        });
        started->get_future().wait();
        return held;
    }
    static bool Ok(std::future<CommitResult>& f) {
        return std::holds_alternative<std::vector<server::Change>>(f.get());
    }
    testsupport::TempDir dir;
    server::SqliteStore store{(dir.Path() / "db").string()};
    std::vector<int> reads;  // by the committer thread only, read after its commits
};

TEST_F(CommittedDocumentsStore, ChecksSeeEveryCommitAndTheEarlierBatchesOfTheirGroup) {
    auto first = Commit({Set("rooms/a", {{"n", 1}})}, "rooms/a");
    ASSERT_TRUE(Ok(first));
    auto second = Commit({Set("rooms/a", {{"n", 2}})}, "rooms/a");
    ASSERT_TRUE(Ok(second));
    std::promise<void> release;
    auto holder = HoldCommitter(release.get_future().share());
    auto a = Commit({Set("rooms/a", {{"n", 3}})}, "rooms/a");
    auto b = Commit({protocol::Mutation{MutationKind::Delete, *Path::Parse("rooms/a"), {}, {}}},
                    "rooms/a");
    auto c = Commit({Set("rooms/c", {{"n", 9}})}, "rooms/a");
    release.set_value();
    ASSERT_TRUE(Ok(holder) && Ok(a) && Ok(b) && Ok(c));
    EXPECT_EQ(reads, (std::vector<int>{-1, 1, 2, 3, -1}));
    EXPECT_FALSE(store.Get(*Path::Parse("rooms/a")));
}

TEST_F(CommittedDocumentsStore, AGroupThatFailsLeavesNothingOfItsWritesBehind) {
    auto before = Commit({Set("rooms/a", {{"n", 1}})});
    ASSERT_TRUE(Ok(before));
    std::promise<void> release;
    auto holder = HoldCommitter(release.get_future().share());
    auto written = Commit({Set("rooms/a", {{"n", 2}})});
    auto failing = Commit({Set("rooms/c", {{"n", 0}})}, {},
                          [] { throw std::runtime_error("injected storage failure"); });
    release.set_value();
    EXPECT_TRUE(Ok(holder));
    EXPECT_FALSE(Ok(written)) << "the whole group is rolled back";
    EXPECT_FALSE(Ok(failing));
    auto after = Commit({Set("rooms/d", {{"n", 0}})}, "rooms/a");
    ASSERT_TRUE(Ok(after));
    EXPECT_EQ(reads.back(), 1) << "a check after the failure sees the committed document";
    EXPECT_EQ(store.Get(*Path::Parse("rooms/a"))->fields["n"], 1);
}

TEST(CommittedDocuments, ForgetWhatIsTooLargeAndStartOverPastTheirBudget) {
    // A budget of 40 bytes of JSON and paths; no document over 20 bytes.
    server::CommittedDocuments documents(40, 20);
    auto entry = [](int n) { return protocol::DocumentEntry{"x", Value{{"n", n}}, n}; };
    documents.Remember("a", entry(1), 9);
    documents.Remember("gone", std::nullopt, 0);
    ASSERT_NE(documents.Find("a"), nullptr);
    EXPECT_EQ((*documents.Find("a"))->version, 1);
    ASSERT_NE(documents.Find("gone"), nullptr) << "an absent document is known too";
    EXPECT_FALSE(*documents.Find("gone"));
    documents.Remember("a", entry(2), 50);
    EXPECT_EQ(documents.Find("a"), nullptr) << "a document grown too large is forgotten";
    documents.Remember("b", entry(3), 19);  // 4 + 20 bytes so far
    ASSERT_NE(documents.Find("gone"), nullptr) << "within the budget";
    documents.Remember("b", entry(4), 19);
    ASSERT_NE(documents.Find("gone"), nullptr) << "a rewrite costs only its new size";
    documents.Remember("c", entry(5), 19);
    EXPECT_EQ(documents.Find("gone"), nullptr) << "past the budget: started over";
    EXPECT_EQ(documents.Find("b"), nullptr);
    ASSERT_NE(documents.Find("c"), nullptr);
    EXPECT_EQ((*documents.Find("c"))->version, 5);
}

}  // namespace
