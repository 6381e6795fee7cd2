#pragma once
// The messages bound for the connections of one I/O thread. Senders on other threads (the
// committer, the fan-out thread, other I/O threads) wake the thread once per batch rather
// than once per connection: at thousands of writes a second the wake-ups are what costs.
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "server/Client.hpp"
#include "server/Net.hpp"

namespace server {

/// One I/O thread's outbox for connections of type `Session`, which provides
/// `Take(Outgoing)` (queue one message) and `WriteQueued()` (start writing), both called on
/// the thread. Messages reach each connection in the order they were put.
template <class Session>
class Outbox : public net::execution_context::service {
  public:
    using key_type = Outbox;
    static inline net::execution_context::id id;

    explicit Outbox(net::execution_context& context) : service(context) {}

    /// The outbox of the I/O thread that runs `executor`.
    template <class Executor>
    static Outbox& For(const Executor& executor) {
        return net::use_service<Outbox>(net::query(executor, net::execution::context));
    }

    /// Queues `message` for `session` (any thread); `executor` is the session's.
    template <class Executor>
    void Put(const Executor& executor, std::shared_ptr<Session> session, Outgoing message) {
        bool first = false;
        {
            std::lock_guard lock(mutex_);
            first = pending_.empty();
            pending_.emplace_back(std::move(session), std::move(message));
        }
        if (first) net::post(executor, [this] { Deliver(); });
    }

  private:
    using Entry = std::pair<std::shared_ptr<Session>, Outgoing>;

    void Deliver() {
        std::vector<Entry> batch;
        {
            std::lock_guard lock(mutex_);
            batch.swap(pending_);
        }
        for (auto& [session, message] : batch) session->Take(std::move(message));
        const Session* last = nullptr;
        for (auto& [session, message] : batch) {
            if (session.get() == last) continue;
            last = session.get();
            session->WriteQueued();
        }
    }

    void shutdown() override {
        // The sessions die with their I/O thread; nothing is written any more.
        std::lock_guard lock(mutex_);
        pending_.clear();
    }

    std::mutex mutex_;
    std::vector<Entry> pending_;
};

}  // namespace server
