// What a world keeps beside its scene, and what service threads may hold of it.
#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "engine/MainThreadQueue.hpp"
#include "engine/NetworkStatus.hpp"
#include "engine/Runtime.hpp"

namespace {

// State<T>() takes no arguments and builds the object itself, so a state needs a constructor that
// accepts the world.
struct Counter : engine::WorldState {
    explicit Counter(engine::Runtime&) {}
    int value = 0;
};

// Unrelated to Counter, so a world that already holds a Counter has nothing to return for it.
struct Other : engine::WorldState {
    explicit Other(engine::Runtime&) {}
};

TEST(WorldState, EachWorldHasItsOwnMadeOnFirstUse) {
    engine::Runtime a, b;
    a.State<Counter>().value = 3;
    // The second world makes its own Counter at this first use, with the initial 0 and not the 3
    // stored in the other.
    EXPECT_EQ(b.State<Counter>().value, 0);
    EXPECT_EQ(a.State<Counter>().value, 3);
    EXPECT_THROW(a.State<Other>(), std::logic_error) << "one state type per world";
}

struct Layered : Counter {
    explicit Layered(engine::Runtime& r) : Counter(r) {}
    int more = 0;
};

TEST(WorldState, AStateIsTheOneOfEachTypeItDerivesFrom) {
    engine::Runtime world;
    // The derived type has to be asked for first. The object made then also answers for its base,
    // which the equal addresses confirm.
    world.State<Layered>().value = 4;
    EXPECT_EQ(&world.State<Counter>(), &world.State<Layered>());
    EXPECT_EQ(world.State<Counter>().value, 4);
    engine::Runtime bare;
    bare.State<Counter>();
    // The other way round cannot work: the object already made is a plain Counter, and replacing
    // it would break references handed out before.
    EXPECT_THROW(bare.State<Layered>(), std::logic_error) << "a base made first is not the layer";
}

TEST(MainQueuePoster, PostsWhileTheQueueLivesAndDropsAfterwards) {
    // Declared outside the block so that it outlives the queue it posts to.
    std::optional<engine::MainQueuePoster> poster;
    int ran = 0;
    {
        engine::MainThreadQueue queue;
        poster.emplace(queue);
        // Joining before the drain makes the count exact. The thread only posts the task, which
        // then runs inside Drain on the test's own thread.
        std::thread([&] { poster->Post([&] { ++ran; }); }).join();
        EXPECT_EQ(queue.Drain(), 1u);
        EXPECT_EQ(ran, 1);
    }
    auto kept = std::make_shared<int>(0);
    poster->Post([kept] { ++*kept; });
    // The closure held a second reference, so a count of 1 proves that it was destroyed.
    EXPECT_EQ(kept.use_count(), 1) << "the task was dropped, not kept";
    EXPECT_EQ(ran, 1);
}

TEST(MainThreadQueue, PostHookWakesASleepingLoopOnlyAfterTheTaskIsQueued) {
    engine::MainThreadQueue queue;
    std::mutex mutex;
    std::condition_variable woken;
    std::size_t seenQueued = 0;
    int rings = 0;
    queue.OnPost([&] {
        std::lock_guard lock(mutex);
        // Asking for the count inside the hook records what a loop woken at that moment would
        // find.
        seenQueued = queue.Pending();
        ++rings;
        woken.notify_one();
    });
    std::thread poster([&] { engine::MainQueuePoster(queue).Post([] {}); });
    {
        std::unique_lock lock(mutex);
        // The predicate covers a hook that rang before the wait began, and the time limit turns a
        // hook that never rings into a failure instead of a hang.
        ASSERT_TRUE(woken.wait_for(lock, std::chrono::seconds(10), [&] { return rings > 0; }));
    }
    poster.join();
    EXPECT_EQ(seenQueued, 1u) << "the hook ran before the task could be drained";
    queue.Post([] {});
    EXPECT_EQ(rings, 2) << "posts on the queue itself ring too";
    queue.OnPost(nullptr);
    queue.Post([] {});
    EXPECT_EQ(rings, 2) << "a removed hook is not called";
    // One task from the thread and two posted here: removing the hook stops the ringing, not the
    // queueing.
    EXPECT_EQ(queue.Drain(), 3u);
}

TEST(NetworkStatus, ACopyHeldElsewhereSharesTheFlagAndOutlivesTheWorld) {
    std::optional<engine::NetworkStatus> copy;
    {
        engine::Runtime world;
        // The assignment copies the world's status, and the copy must own a share of the flag,
        // because it is used again after the world is destroyed.
        copy = world.network();
        copy->SetReachable(true);
        EXPECT_TRUE(world.network().Reachable());
    }
    copy->SetReachable(false);
    EXPECT_FALSE(copy->Reachable());
}

}  // namespace
