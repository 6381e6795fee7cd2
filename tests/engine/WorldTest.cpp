// What a world keeps beside its scene, and what service threads may hold of it.
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "engine/MainThreadQueue.hpp"
#include "engine/NetworkStatus.hpp"
#include "engine/Runtime.hpp"

namespace {

struct Counter : engine::WorldState {
    explicit Counter(engine::Runtime&) {}
    int value = 0;
};

struct Other : engine::WorldState {
    explicit Other(engine::Runtime&) {}
};

TEST(WorldState, EachWorldHasItsOwnMadeOnFirstUse) {
    engine::Runtime a, b;
    a.State<Counter>().value = 3;
    EXPECT_EQ(b.State<Counter>().value, 0);
    EXPECT_EQ(a.State<Counter>().value, 3);
    EXPECT_THROW(a.State<Other>(), std::logic_error) << "one state type per world";
}

TEST(MainQueuePoster, PostsWhileTheQueueLivesAndDropsAfterwards) {
    std::optional<engine::MainQueuePoster> poster;
    int ran = 0;
    {
        engine::MainThreadQueue queue;
        poster.emplace(queue);
        std::thread([&] { poster->Post([&] { ++ran; }); }).join();
        EXPECT_EQ(queue.Drain(), 1u);
        EXPECT_EQ(ran, 1);
    }
    auto kept = std::make_shared<int>(0);
    poster->Post([kept] { ++*kept; });
    EXPECT_EQ(kept.use_count(), 1) << "the task was dropped, not kept";
    EXPECT_EQ(ran, 1);
}

TEST(NetworkStatus, ACopyHeldElsewhereSharesTheFlagAndOutlivesTheWorld) {
    std::optional<engine::NetworkStatus> copy;
    {
        engine::Runtime world;
        copy = world.network();
        copy->SetReachable(true);
        EXPECT_TRUE(world.network().Reachable());
    }
    copy->SetReachable(false);
    EXPECT_FALSE(copy->Reachable());
}

}  // namespace
