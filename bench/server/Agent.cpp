/*
 * Matches the responses on one connection to their requests by id: RequestAsync stores a callback
 * under a fresh id, and the client's message handler takes it out and runs it on an I/O thread.
 */
#include "Agent.hpp"

namespace bench {

Agent::Agent(net::io_context& ioc, unsigned short port) {
    client_ = std::make_shared<BenchClient>(ioc, port, [this](const nlohmann::json& m) {
        auto now = Clock::now();
        if (!m.is_object()) return;
        if (m.contains("push")) {
            if (onPush_) onPush_(m, now);
            return;
        }
        // Moved out and run after the lock is released, because the callback may send the next
        // request, which takes the same mutex.
        std::function<void(const nlohmann::json&)> done;
        {
            std::lock_guard lock(mutex_);
            auto it = pending_.find(m.value("id", std::int64_t(0)));
            if (it == pending_.end()) return;
            done = std::move(it->second);
            pending_.erase(it);
        }
        done(m);
    });
}

bool Agent::Connect() {
    std::promise<bool> ok;
    auto f = ok.get_future();
    // The caller blocks on the result, so another thread must be running the io_context.
    client_->Connect([&ok](bool r) { ok.set_value(r); });
    return f.get();
}

void Agent::RequestAsync(nlohmann::json request, std::function<void(const nlohmann::json&)> done) {
    {
        // Stored before the send, or a fast response could find no entry.
        std::lock_guard lock(mutex_);
        request["id"] = nextId_;
        pending_[nextId_++] = std::move(done);
    }
    client_->Send(request.dump());
}

std::future<nlohmann::json> Agent::Request(nlohmann::json request) {
    // std::function needs a copyable callable and a promise can only be moved, hence the shared
    // pointer.
    auto promise = std::make_shared<std::promise<nlohmann::json>>();
    auto f = promise->get_future();
    RequestAsync(std::move(request), [promise](const nlohmann::json& r) { promise->set_value(r); });
    return f;
}

std::string Agent::SignIn() {
    auto r = Call({{"op", "auth.anonymous"}});
    return r.value("uid", std::string());
}

}  // namespace bench
