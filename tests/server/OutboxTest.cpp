// The outbox of an I/O thread: messages put from other threads reach each connection whole
// and in the order put, and each connection starts writing once it holds them.
#include "server/Outbox.hpp"

#include <gtest/gtest.h>

#include <thread>

namespace {

struct FakeSession {
    std::vector<std::string> taken;
    std::vector<std::size_t> heldAtWrite;  // messages taken whenever writing was started
    void Take(server::Outgoing message) { taken.push_back(message.Text()); }
    void WriteQueued() { heldAtWrite.push_back(taken.size()); }
};

TEST(Outbox, DeliversEachSessionsMessagesInPutOrderFromSeveralThreads) {
    server::net::io_context io;
    auto& outbox = server::Outbox<FakeSession>::For(io.get_executor());
    std::vector<std::shared_ptr<FakeSession>> sessions{std::make_shared<FakeSession>(),
                                                       std::make_shared<FakeSession>()};
    constexpr int kPerThread = 500;
    // Thread t sends "t:i" to session i % 2, with a tail shared by every message.
    auto tail = std::make_shared<const std::string>("/tail");
    std::vector<std::thread> senders;
    for (int t = 0; t < 2; ++t) {
        senders.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i)
                outbox.Put(io.get_executor(), sessions[std::size_t(i % 2)],
                           server::Outgoing{std::to_string(t) + ":" + std::to_string(i), tail, 0});
        });
    }
    for (auto& s : senders) s.join();
    io.run();
    for (std::size_t s = 0; s < sessions.size(); ++s) {
        const auto& taken = sessions[s]->taken;
        ASSERT_EQ(taken.size(), std::size_t(kPerThread)) << "session " << s;
        int next[2] = {int(s), int(s)};
        for (const auto& text : taken) {
            ASSERT_TRUE(text.ends_with("/tail")) << text;
            int thread = text[0] - '0';
            EXPECT_EQ(text.substr(2, text.size() - 7), std::to_string(next[thread])) << text;
            next[thread] += 2;
        }
        ASSERT_FALSE(sessions[s]->heldAtWrite.empty()) << "never started writing";
        EXPECT_EQ(sessions[s]->heldAtWrite.back(), taken.size())
            << "writing started before the last messages were taken";
    }
}

TEST(Outbox, DropsWhatIsStillQueuedWhenItsThreadEnds) {
    auto session = std::make_shared<FakeSession>();
    {
        server::net::io_context io;
        server::Outbox<FakeSession>::For(io.get_executor())
            .Put(io.get_executor(), session, server::Outgoing{"never", nullptr, 0});
    }
    EXPECT_EQ(session.use_count(), 1) << "the outbox let go of the session";
    EXPECT_TRUE(session->taken.empty());
}

}  // namespace
