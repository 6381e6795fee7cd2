/*
 * Parses each message the service sends and sorts it into one of two queues, from which the test
 * takes them with blocking waits. One mutex guards both queues and the ended flag, so the service
 * may call in from another thread than the waiting test; Send() wakes the waiters after queueing.
 */
#pragma once
// A connection for service tests without sockets: collects responses and pushes.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "server/Client.hpp"

namespace testsupport {

using nlohmann::json;

class FakeClient : public server::Client {
  public:
    explicit FakeClient(std::string address = {}) : Client(std::move(address)) {}
    void Send(std::string message) override {
        std::lock_guard lock(mutex_);
        auto j = json::parse(message);
        (j.contains("push") ? pushes_ : responses_).push_back(j);
        arrived_.notify_all();
    }
    // Searches the whole queue, so responses may arrive in any order, and removes the one it
    // returns. After ten seconds without a match the result is a null json, not an exception.
    json WaitResponse(std::int64_t id) {
        std::unique_lock lock(mutex_);
        json found;
        arrived_.wait_for(lock, std::chrono::seconds(10), [&] {
            for (auto it = responses_.begin(); it != responses_.end(); ++it) {
                if ((*it)["id"] == id) {
                    found = *it;
                    responses_.erase(it);
                    return true;
                }
            }
            return false;
        });
        return found;
    }
    std::optional<json> WaitPush(std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
        std::unique_lock lock(mutex_);
        if (!arrived_.wait_for(lock, timeout, [&] { return !pushes_.empty(); }))
            return std::nullopt;
        auto p = pushes_.front();
        pushes_.pop_front();
        return p;
    }
    // Counts responses that WaitResponse() has not taken yet.
    std::size_t ResponseCount() {
        std::lock_guard lock(mutex_);
        return responses_.size();
    }
    void End() override {
        std::lock_guard lock(mutex_);
        ended_ = true;
    }
    bool Ended() {
        std::lock_guard lock(mutex_);
        return ended_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::deque<json> responses_, pushes_;
    bool ended_ = false;
};

}  // namespace testsupport
