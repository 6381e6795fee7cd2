// The PostgreSQL store in process: what one instance hears of another's commits.
#include "server/PgStore.hpp"

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "server/PgConnection.hpp"
#include "support/ServerProcess.hpp"

namespace {

using protocol::Mutation;
using protocol::MutationKind;
using protocol::Path;
using protocol::Value;

// Collects the changes a store reports as made elsewhere; held, it keeps the store's
// listener waiting in the handler.
class Heard {
  public:
    // Runs on the thread that delivers the changes. While held, it announces that it is waiting
    // and sleeps on the condition variable, which gives up the mutex so that Waiting and Release
    // can get in. The changes are appended after the release, so nothing of a held delivery shows
    // up in Until before that.
    void Add(std::vector<server::Change> changes) {
        std::unique_lock lock(mutex_);
        waiting_ = held_;
        arrived_.notify_all();
        arrived_.wait(lock, [&] { return !held_; });
        waiting_ = false;
        for (auto& c : changes) changes_.push_back(std::move(c));
        arrived_.notify_all();
    }
    // Waits until a change of `path` arrives; returns every change heard until then.
    std::vector<server::Change> Until(const std::string& path) {
        return Until([&](const server::Change& c) { return c.path.String() == path; });
    }
    // Gives up after 20 seconds and then returns what has arrived so far, so a caller has to check
    // that the change it waited for is in the result. The result is a copy, since further
    // deliveries may append to the list once the lock is gone.
    std::vector<server::Change> Until(const std::function<bool(const server::Change&)>& match) {
        std::unique_lock lock(mutex_);
        arrived_.wait_for(lock, std::chrono::seconds(20),
                          [&] { return std::any_of(changes_.begin(), changes_.end(), match); });
        return changes_;
    }
    // The next delivery waits in the handler until Release.
    void Hold() {
        std::lock_guard lock(mutex_);
        held_ = true;
    }
    // Waits until a held delivery is waiting.
    bool Waiting() {
        // Returns false if no delivery has reached the handler within 20 seconds.
        std::unique_lock lock(mutex_);
        return arrived_.wait_for(lock, std::chrono::seconds(20), [&] { return waiting_; });
    }
    void Release() {
        std::lock_guard lock(mutex_);
        held_ = false;
        arrived_.notify_all();
    }

  private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    bool held_ = false, waiting_ = false;
    std::vector<server::Change> changes_;
};

// Turns the callback of Commit into a blocking call: the future is taken before the commit starts,
// and get() waits until the callback has set the result.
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

// Without `ifVersion` the merge is unconditional. Given a version, it should apply to that version
// of the document, and 0 stands for no document.
Mutation Merge(const std::string& path, Value fields, std::optional<std::int64_t> ifVersion = {}) {
    return Mutation{MutationKind::Merge, *Path::Parse(path), std::move(fields), ifVersion};
}

Mutation Delete(const std::string& path) {
    return Mutation{MutationKind::Delete, *Path::Parse(path), {}, {}};
}

// A document too large to travel in a notification.
Value Large(char fill) {
    return Value{{"s", std::string(3000, fill)}};
}

// Versions and their documents, large ones told apart by size and first character.
std::string Describe(const std::vector<std::pair<std::int64_t, std::optional<Value>>>& versions) {
    std::string out;
    for (const auto& [version, fields] : versions) {
        auto body = fields ? fields->dump() : "deleted";
        // The dump starts with {"s":" so the character at index 6 is the first one of the text:
        // Large('a') becomes "3008 bytes of a".
        if (body.size() > 40) body = std::to_string(body.size()) + " bytes of " + body.substr(6, 1);
        out += std::to_string(version) + ": " + body + "; ";
    }
    return out;
}

bool Has(const std::vector<server::Change>& changes, const std::string& path) {
    for (const auto& c : changes)
        if (c.path.String() == path) return true;
    return false;
}

// Two stores share one database and act as two instances: `other` commits, and `heard` collects
// what `mine` is told about it.
class PgStoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id in the name keeps test processes running side by side out of each other's
        // database.
        url = testsupport::FreshPostgresDatabase("quartet_store_" + std::to_string(getpid()));
        // TearDown runs after a skip too, with both stores still null, which is why it checks
        // `mine`.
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
        // The release comes first, so that a listener still parked in Add can return before its
        // handler is taken away.
        heard.Release();
        if (mine) mine->SetRemoteChangeHandler(nullptr);
    }
    // Keeps `mine`'s listener busy until Release, so what `other` commits meanwhile is
    // heard only after all of it has been committed.
    void HoldTheListener() {
        // The hold must be set before the commit, as it is this commit's delivery that gets parked
        // in Add. Once Waiting returns true, the listener is known to be stuck there. The change
        // of "t/hold" is still heard after the release, so tests have to filter it out.
        heard.Hold();
        ASSERT_TRUE(Commit(*other, {Set("t/hold", {{"n", 1}})}));
        ASSERT_TRUE(heard.Waiting());
    }
    // True if the store answered with changes; any other alternative of the result counts as a
    // failed commit.
    static bool Commit(server::Store& store, std::vector<Mutation> batch) {
        return std::holds_alternative<std::vector<server::Change>>(
            CommitNow(store, std::move(batch)));
    }
    testsupport::TempDir dir;
    std::string url;
    // Declared before the stores and therefore destroyed after them, so the handler's target
    // outlives the store that calls it.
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
    // Later changes overwrite earlier ones, so "t/gone" ends up with its deletion although its
    // creation may be in the list as well.
    for (const auto& c : changes) last[c.path.String()] = c.fields;
    ASSERT_TRUE(last.count("t/a") && last.count("t/gone") && last.count("t/large"));
    EXPECT_EQ(last["t/a"], (Value{{"n", 1}}));
    EXPECT_EQ(last["t/large"], large);
    EXPECT_EQ(last["t/b"], (Value{{"n", 2}}));
    EXPECT_FALSE(last["t/gone"]) << "a deleted document arrives without fields";
}

TEST_F(PgStoreTest, EveryVersionOfALargeDocumentIsHeardInOrderUpToItsDeletion) {
    // The versions are written in order to one document. `oneGroup` tells whether they are
    // committed one at a time or queued so that the committer takes them together.
    struct Case {
        const char* what;
        std::vector<std::optional<Value>> versions;  // none: deleted
        bool oneGroup;
    };
    const Case cases[] = {
        {"each committed on its own",
         {Large('a'), Value{{"n", 1}}, Large('b'), std::nullopt},
         false},
        {"all in one commit group", {Large('c'), Large('d'), std::nullopt}, true},
        {"in one group, the last one kept", {Large('e'), Value{{"n", 2}}, Large('f')}, true},
    };
    server::PgConnection admin(url);
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A path of its own for each case, so that changes heard in earlier cases are not counted.
        const std::string path = "t/doc" + std::to_string(n++);
        std::vector<Mutation> writes;
        for (const auto& v : c.versions) writes.push_back(v ? Set(path, *v) : Delete(path));
        // With the listener held until all versions are committed, the row has moved on by the
        // time it reads. A large earlier version can then no longer be taken from the row itself,
        // which is the situation under test.
        HoldTheListener();
        std::vector<server::CommitResult> results;
        if (c.oneGroup) {
            // The committer waits on a lock while the writes queue up behind it.
            admin.Run("SELECT pg_advisory_lock(hashtextextended('t/block', 0))");
            // The commit of "t/block" needs the advisory lock that `admin` holds under the same
            // key, so it hangs inside the database. It runs in the background because CommitNow
            // would block this thread, which still has to release the lock.
            auto block = std::async([&] { return CommitNow(*other, {Set("t/block", {})}); });
            // An advisory lock not granted shows that the committer has reached the lock. Queuing
            // the writes earlier could let them join the group of "t/block" or go out separately.
            while (server::Rows(admin.Run("SELECT count(*) FROM pg_locks WHERE locktype ="
                                          " 'advisory' AND NOT granted"))[0][0] == "0")
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            // Queued at once, in order, so the committer takes them together.
            std::vector<std::future<server::CommitResult>> pending;
            for (auto& w : writes) {
                // The callback may run after this pass of the loop is over, so it shares ownership
                // of the promise.
                auto done = std::make_shared<std::promise<server::CommitResult>>();
                pending.push_back(done->get_future());
                other->Commit({w}, {}, [done](server::CommitResult r) { done->set_value(r); });
            }
            // Session-level advisory locks belong to the connection that took them, so the unlock
            // has to go through `admin` too.
            admin.Run("SELECT pg_advisory_unlock(hashtextextended('t/block', 0))");
            ASSERT_TRUE(std::holds_alternative<std::vector<server::Change>>(block.get()));
            for (auto& p : pending) results.push_back(p.get());
        } else {
            for (auto& w : writes) results.push_back(CommitNow(*other, {w}));
        }
        std::vector<std::pair<std::int64_t, std::optional<Value>>> committed, delivered;
        for (std::size_t i = 0; i < results.size(); ++i) {
            auto* changes = std::get_if<std::vector<server::Change>>(&results[i]);
            ASSERT_TRUE(changes);
            // Each batch holds one write, so its first change carries the version, and results[i]
            // belongs to c.versions[i].
            committed.emplace_back(changes->at(0).version, c.versions[i]);
        }
        // The versions are what defines the order in which the changes should be heard, so the
        // expected list is sorted by them.
        std::sort(committed.begin(), committed.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        heard.Release();
        // Waiting for the highest version means that all lower ones should have arrived, as long
        // as they are delivered in order.
        const auto last = committed.back().first;
        for (const auto& h : heard.Until([&](const server::Change& h) {
                 return h.path.String() == path && h.version == last;
             }))
            if (h.path.String() == path) delivered.emplace_back(h.version, h.fields);
        // Whole lists are compared, so a version that is missing, repeated, out of order or has
        // the wrong fields fails the case.
        EXPECT_TRUE(delivered == committed)
            << "heard " << Describe(delivered) << "instead of " << Describe(committed);
    }
}

TEST_F(PgStoreTest, ABodyNoLongerKeptMakesTheListenerReadEverythingAgain) {
    std::mutex mutex;
    std::condition_variable resynced;
    int resyncs = 0;
    // The handler is called from another thread, hence the mutex around the count and the
    // condition variable to wait on.
    mine->SetResyncHandler([&] {
        std::lock_guard lock(mutex);
        ++resyncs;
        resynced.notify_all();
    });
    HoldTheListener();
    ASSERT_TRUE(Commit(*other, {Set("t/lost", Large('x'))}));
    // The order matters: the document is too large for its notification, and its kept body is
    // deleted while the listener is held. After the release the listener looks for a body that is
    // gone.
    server::PgConnection(url).Run("DELETE FROM quartet_bodies");
    heard.Release();
    {
        std::unique_lock lock(mutex);
        EXPECT_TRUE(resynced.wait_for(lock, std::chrono::seconds(20), [&] { return resyncs > 0; }));
    }
    // The handler refers to locals of this test, so it is removed before they go out of scope.
    mine->SetResyncHandler(nullptr);
    ASSERT_TRUE(Commit(*other, {Set("t/after", {{"n", 1}})}));
    // A missing body must not be mistaken for a deletion. "t/after" was committed last, so a false
    // deletion of "t/lost" would be in the list by now.
    for (const auto& c : heard.Until("t/after"))
        EXPECT_FALSE(c.path.String() == "t/lost" && !c.fields) << "heard as deleted";
}

TEST_F(PgStoreTest, KeptBodiesAreDroppedOnceOld) {
    server::PgConnection admin(url);
    // Two bodies are planted directly, one an hour old and one just written, with versions 1 and 2
    // so that the query below can pick them out.
    admin.Run(
        "INSERT INTO quartet_bodies(version, path, body, at) VALUES"
        " (1, 't/old', '{}', now() - interval '1 hour'), (2, 't/new', '{}', now())");
    // An instance drops them when it starts, and every few seconds after.
    server::PgStore fresh(url);
    auto kept = [&] {
        std::string paths;
        for (const auto& row : server::Rows(
                 admin.Run("SELECT path FROM quartet_bodies WHERE version < 3 ORDER BY path")))
            paths += row[0] + " ";
        return paths;
    };
    // Polls for at most 400 * 50 ms = 20 seconds, as the cleanup runs in its own time. The check
    // after the loop gives the verdict and shows what was left.
    for (int i = 0; i < 400 && kept() != "t/new "; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(kept(), "t/new ");
}

TEST_F(PgStoreTest, AStoreHearsWhatIsCommittedTheMomentItExists) {
    Heard late;
    // No waiting for readiness here: the commit follows at once, so the store must already be
    // listening when its constructor returns. `late` is declared first and so outlives the store.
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
        // The filter counts the backends that really ended within 10 seconds. The query leaves out
        // its own connection and matches on the latest statement, which picks the writers by the
        // commit function they called.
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
    // The writer of `other` may have lost its connection too, so it gets the same three attempts.
    for (int i = 0; i < 3 && !after; ++i) after = Commit(*other, {Set("t/after", {{"n", i}})});
    ASSERT_TRUE(after);
    // "t/after" was committed after everything `mine` wrote, so if the store had taken its own
    // commits for foreign ones, they would be in this list.
    auto changes = heard.Until("t/after");
    ASSERT_TRUE(Has(changes, "t/after"));
    EXPECT_FALSE(Has(changes, "t/before"));
    EXPECT_FALSE(Has(changes, "t/mine")) << "its own commit was taken for another instance's";
}

TEST_F(PgStoreTest, ABatchOfLongPathsFitsInTheNotifications) {
    // Quotes double when the path is written into a notification.
    auto longPath = [](int i) {
        // Each path has 4 * 250 quotes and 13 other characters, 1013 in all and over 2000 with the
        // quotes doubled. Sixteen of them come to more than 32000 bytes, while PostgreSQL limits a
        // payload to less than 8000 by default, so the batch can't travel in one notification.
        std::string q(250, '"');
        // Starting at 10 gives each number two digits, so the paths differ but have the same
        // length.
        return "q/" + q + "/q/" + q + "/q/" + q + "/q/" + q + std::to_string(10 + i);
    };
    std::vector<Mutation> batch;
    for (int i = 0; i < 16; ++i) batch.push_back(Set(longPath(i), {{"n", i}}));
    ASSERT_TRUE(Commit(*other, std::move(batch)));
    auto changes = heard.Until(longPath(15));
    for (int i = 0; i < 16; ++i) EXPECT_TRUE(Has(changes, longPath(i))) << i;
}

TEST_F(PgStoreTest, ARowChangedBehindItsBackIsReadAgainBeforeAWriteApplies) {
    // `behind` changes the row without the store's knowledge, then `write` goes through the store.
    // `ok` tells whether it may succeed and `stored` what the row must hold afterwards.
    struct Case {
        const char* what;
        const char* behind;  // run with the row's last version as $1
        Mutation write;
        bool ok;
        std::optional<Value> stored;
    };
    // The condition on the version makes the statement hit the row just written and nothing else,
    // and the new version comes from the sequence as it would for a real commit.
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
    // A copy, because the placeholder -1 in `ifVersion` is replaced by the real version below.
    for (auto c : cases) {
        // Puts the row back to {"n": 1} whatever the previous case left, and makes the store the
        // last known writer. For the first case the row then becomes {"n": 5}: a merge onto what
        // the store remembers would write n = 1 back, a merge onto the row read again keeps the 5.
        auto first = CommitNow(*mine, {Set("t/x", {{"n", 1}})});
        ASSERT_TRUE(std::holds_alternative<std::vector<server::Change>>(first)) << c.what;
        auto version = std::get<std::vector<server::Change>>(first).at(0).version;
        // Written straight to the table: no notification tells the store.
        ASSERT_EQ(std::string(PQcmdTuples(admin.Run(c.behind, {std::to_string(version)}).get())),
                  "1")
            << c.what;
        // The version is known only after the first write, so the table can't contain it.
        if (c.write.ifVersion == -1) c.write.ifVersion = version;
        auto result = CommitNow(*mine, {c.write});
        EXPECT_EQ(std::holds_alternative<std::vector<server::Change>>(result), c.ok) << c.what;
        // Also read after a refused write: the conflict must leave the other writer's {"n": 5} in
        // place.
        auto stored = mine->Get(*Path::Parse("t/x"));
        ASSERT_TRUE(stored) << c.what;
        EXPECT_EQ(stored->fields, c.stored) << c.what;
    }
}

TEST_F(PgStoreTest, AGroupGoesThroughThoughAnotherWriterKeepsChangingItsRows) {
    ASSERT_TRUE(Commit(*mine, {Set("t/hot", {{"n", 1}})}));
    // Two other writers take turns changing the row under its lock, one always waiting for
    // it ahead of the store's next call.
    std::atomic<bool> stop{false};
    // Each writer has its own connection, so the two compete for the lock. The lock lasts until
    // the COMMIT, and the 5 ms sleep keeps it held long enough for the others to queue up. The
    // update changes the version and leaves the body alone, so n stays 1.
    auto writer = [&] {
        server::PgConnection c(url);
        while (!stop) {
            c.Run("BEGIN");
            c.Run("SELECT pg_advisory_xact_lock(hashtextextended('t/hot', 0))");
            c.Run(
                "UPDATE quartet_docs SET version = nextval('quartet_seq')"
                " WHERE parent = 't' AND id = 'hot'");
            c.Run("SELECT pg_sleep(0.005)");
            c.Run("COMMIT");
        }
    };
    std::thread first(writer), second(writer);
    // The row's version may move between the store's read and its write each time. The merges are
    // unconditional, so such a change must lead to another attempt and not to a failure.
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(Commit(*mine, {Merge("t/hot", {{"m", i}})})) << i;
    // Set before the joins, as the writers loop until they see it.
    stop = true;
    first.join();
    second.join();
    auto stored = mine->Get(*Path::Parse("t/hot"));
    ASSERT_TRUE(stored);
    // The 9 comes from the last of the ten merges, and n must have survived all of them.
    EXPECT_EQ(stored->fields, (Value{{"n", 1}, {"m", 9}}));
}

TEST_F(PgStoreTest, OtherInstancesHearTheVersionsTheCommitsAnsweredAndTheFieldsAsWritten) {
    // Sent together, so they go out in few groups; the texts look like format() codes.
    const std::vector<std::string> texts{"%1$s", "%%", "100%", "%s%", "$1", "%2$s%1$s"};
    std::vector<std::future<server::CommitResult>> pending;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        auto done = std::make_shared<std::promise<server::CommitResult>>();
        pending.push_back(done->get_future());
        // The path contains a percent sign as well, so both path and fields would be garbled if
        // they were used as a format string.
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
    // A set drops duplicates, so six batches sharing a version anywhere would leave fewer than six
    // entries.
    EXPECT_EQ(versions.size(), texts.size()) << "each batch has a version of its own";
    std::map<std::string, server::Change> heardLast;
    for (auto& c : heard.Until("t/%" + std::to_string(texts.size() - 1)))
        heardLast.insert_or_assign(c.path.String(), c);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        auto path = "t/%" + std::to_string(i);
        ASSERT_TRUE(heardLast.count(path) && answered.count(path)) << path;
        // The version announced to other instances must be the one the committing client was told,
        // or the two would disagree about which state is current.
        EXPECT_EQ(heardLast.at(path).version, answered.at(path).version) << path;
        EXPECT_EQ(heardLast.at(path).fields, (Value{{"s", texts[i]}, {"i", i}})) << path;
    }
}

}  // namespace
