// Reader lanes: reads leave the calling thread, and a connection's later requests follow its
// pending reads in order, while other connections go on at once.
#include "server/ReadLanes.hpp"

#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace {

struct Quiet : server::Client {
    void Send(std::string) override {}
};

class ReadLanesTest : public ::testing::Test {
  protected:
    // Records which task ran, in order, and whether on the test's own thread.
    void Note(const std::string& what) {
        std::lock_guard lock(mutex);
        ran.push_back(what + (std::this_thread::get_id() == self ? " here" : " on a lane"));
    }
    std::vector<std::string> Ran() {
        std::lock_guard lock(mutex);
        return ran;
    }
    std::thread::id self = std::this_thread::get_id();
    std::mutex mutex;
    std::vector<std::string> ran;
    server::ReadLanes lanes{2};
};

TEST_F(ReadLanesTest, AConnectionsRequestsFollowItsPendingReadInOrder) {
    auto a = std::make_shared<Quiet>(), b = std::make_shared<Quiet>();
    std::promise<void> release;
    auto released = release.get_future().share();
    lanes.Run(*a, false, [&] { Note("a ping"); });
    lanes.Run(*a, true, [&, a, released] {
        released.wait();
        Note("a read");
    });
    lanes.Run(*a, false, [&, a] { Note("a write"); });
    lanes.Run(*b, false, [&, b] { Note("b ping"); });
    EXPECT_EQ(Ran(), (std::vector<std::string>{"a ping here", "b ping here"}))
        << "another connection does not wait for a's read";
    release.set_value();
    lanes.Stop();
    EXPECT_EQ(Ran(), (std::vector<std::string>{"a ping here", "b ping here", "a read on a lane",
                                               "a write on a lane"}));
}

TEST_F(ReadLanesTest, OnceItsReadsAreDoneAConnectionIsServedInPlaceAgain) {
    auto a = std::make_shared<Quiet>();
    std::promise<void> done;
    lanes.Run(*a, true, [&, a] {
        Note("read");
        done.set_value();
    });
    done.get_future().wait();
    // The lane is done with the connection once it lets go of it, just after the task.
    for (int i = 0; i < 1000 && a.use_count() > 1; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    lanes.Run(*a, false, [&] { Note("ping"); });
    EXPECT_EQ(Ran(), (std::vector<std::string>{"read on a lane", "ping here"}));
}

TEST_F(ReadLanesTest, ConnectionsSpreadOverTheLanes) {
    // Every task of `a` waits until `b`'s has run: with both on one lane, neither would.
    std::vector<std::shared_ptr<Quiet>> clients;
    for (int i = 0; i < 2; ++i) clients.push_back(std::make_shared<Quiet>());
    std::promise<void> bRan;
    auto bDone = bRan.get_future().share();
    std::promise<bool> aSaw;
    lanes.Run(*clients[0], true, [&, bDone] {
        aSaw.set_value(bDone.wait_for(std::chrono::seconds(5)) == std::future_status::ready);
    });
    lanes.Run(*clients[1], true, [&] { bRan.set_value(); });
    EXPECT_TRUE(aSaw.get_future().get()) << "b's read waited behind a's";
}

TEST(ReadLanesTurns, AConnectionWithManyReadsWaitingDelaysAnotherByOneOfThem) {
    server::ReadLanes lanes{1};
    auto flood = std::make_shared<Quiet>(), other = std::make_shared<Quiet>();
    std::promise<void> release;
    auto released = release.get_future().share();
    std::mutex mutex;
    std::vector<std::string> order;
    auto note = [&](std::string what) {
        std::lock_guard lock(mutex);
        order.push_back(std::move(what));
    };
    lanes.Run(*flood, true, [&, flood, released] {
        released.wait();
        note("flood");
    });
    for (int i = 0; i < 5; ++i) lanes.Run(*flood, true, [&, flood] { note("flood"); });
    lanes.Run(*other, true, [&, other] { note("other"); });
    release.set_value();
    lanes.Stop();
    ASSERT_EQ(order.size(), 7u);
    EXPECT_EQ(order[1], "other") << "the other connection's turn came after one of the flood's";
}

}  // namespace
