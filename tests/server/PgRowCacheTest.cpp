// The rows a PostgreSQL instance keeps of what its commits touch.
#include "server/PgRowCache.hpp"

#include <gtest/gtest.h>

namespace {

using server::PgRowCache;
using Known = PgRowCache::Known;

// The version goes in twice, into the entry and beside it, where a deletion carries its version
// too.
Known Row(const std::string& id, int n, std::int64_t version) {
    return Known{protocol::DocumentEntry{id, protocol::Value{{"n", n}}, version}, version};
}

// An absence the cache knows of, with the version of the deletion. Find returning nothing at all
// means something else: the cache cannot tell.
Known Deleted(std::int64_t version) {
    return Known{std::nullopt, version};
}

// One row of the table: `before` goes into an empty cache, `after` follows by Offer or Replace,
// and Find must then return `kept`.
struct Step {
    const char* what;
    Known before;
    bool replace;  // Replace rather than Offer
    Known after;
    Known kept;
};

TEST(PgRowCache, ANewerRowIsNeverReplacedByAnOlderOneUnlessTheDatabaseSaysSo) {
    const Step steps[] = {
        {"a newer version is taken", Row("a", 1, 5), false, Row("a", 2, 7), Row("a", 2, 7)},
        {"an older version is ignored", Row("a", 2, 7), false, Row("a", 1, 5), Row("a", 2, 7)},
        {"a deletion after the row is taken", Row("a", 1, 5), false, Deleted(6), Deleted(6)},
        {"a row older than its deletion is ignored", Deleted(6), false, Row("a", 1, 5), Deleted(6)},
        {"a row created after its deletion is taken", Deleted(6), false, Row("a", 3, 9),
         Row("a", 3, 9)},
        {"the database's answer replaces a newer row", Row("a", 2, 7), true, Deleted(0),
         Deleted(0)},
    };
    for (const auto& step : steps) {
        // A new cache for each step keeps versions of earlier steps out, and the large budget
        // keeps eviction out of the result.
        PgRowCache cache(1 << 20);
        cache.Offer("t/a", step.before, 10);
        if (step.replace) {
            // Replace disregards the order of versions: Deleted(0) displaces version 7, which
            // Offer would have kept.
            cache.Replace("t/a", step.after, 10);
        } else {
            cache.Offer("t/a", step.after, 10);
        }
        EXPECT_EQ(cache.Find("t/a"), step.kept) << step.what;
    }
}

TEST(PgRowCache, OverItsBudgetTheLeastRecentlyUsedRowsGoFirst) {
    // Each slot costs its body, the path twice and a fixed overhead of 256 bytes.
    PgRowCache cache(3 * (100 + 2 * 3 + 256));
    // The paths have 3 characters, so a slot costs 100 + 6 + 256 = 362 and the budget of 1086
    // holds exactly three. A fourth row has to push one out.
    cache.Offer("t/a", Row("a", 1, 1), 100);
    cache.Offer("t/b", Row("b", 1, 2), 100);
    cache.Offer("t/c", Row("c", 1, 3), 100);
    // This lookup is part of the setup: it counts as a use and leaves "t/b" as the row used
    // longest ago.
    ASSERT_TRUE(cache.Find("t/a")) << "three rows fit";
    cache.Offer("t/d", Row("d", 1, 4), 100);
    EXPECT_TRUE(cache.Find("t/a")) << "a row just used stays";
    EXPECT_FALSE(cache.Find("t/b")) << "the row used longest ago goes";
    EXPECT_TRUE(cache.Find("t/c"));
    EXPECT_TRUE(cache.Find("t/d"));
}

TEST(PgRowCache, ARowLargerThanTheBudgetIsNotKeptAndDoesNotEmptyTheCache) {
    PgRowCache cache(1000);
    cache.Offer("t/a", Row("a", 1, 1), 100);
    // Making room for a row that can't fit would throw out "t/a" for nothing.
    cache.Offer("t/big", Row("big", 1, 2), 5000);
    EXPECT_FALSE(cache.Find("t/big"));
    EXPECT_TRUE(cache.Find("t/a"));
    // A row that grows past the budget is dropped rather than kept at its old size.
    cache.Offer("t/a", Row("a", 2, 3), 5000);
    EXPECT_FALSE(cache.Find("t/a"));
}

TEST(PgRowCache, ClearedRowsAreUnknown) {
    PgRowCache cache(1 << 20);
    cache.Offer("t/a", Row("a", 1, 1), 10);
    cache.Offer("t/b", Deleted(2), 0);
    EXPECT_EQ(cache.Find("t/b"), Deleted(2)) << "a known absence is kept like a row";
    cache.Clear();
    EXPECT_FALSE(cache.Find("t/a"));
    EXPECT_FALSE(cache.Find("t/b"));
    // Its byte count starts again from zero: a full budget fits after the clear.
    PgRowCache small(2 * (10 + 2 * 3 + 256));
    small.Offer("t/a", Row("a", 1, 1), 10);
    small.Offer("t/b", Row("b", 1, 2), 10);
    small.Clear();
    // The budget is 2 * 272 = 544, filled once before the clear. Had the old bytes stayed counted,
    // these two rows could not both remain.
    small.Offer("t/c", Row("c", 1, 3), 10);
    small.Offer("t/d", Row("d", 1, 4), 10);
    EXPECT_TRUE(small.Find("t/c") && small.Find("t/d"));
}

}  // namespace
