/*
 * Sends a connection's tasks to a serial lane picked by hashing the client's address, and counts
 * in `pending_` those queued or running there, which decides whether a later task may run inline.
 */
#include "server/ReadLanes.hpp"

namespace server {

ReadLanes::ReadLanes(std::size_t lanes) {
    for (std::size_t i = 0; i < lanes; ++i) lanes_.push_back(std::make_unique<SerialExecutor>());
}

bool ReadLanes::Defer(const Client& client, bool reads) {
    std::lock_guard lock(mutex_);
    auto it = pending_.find(&client);
    if (it != pending_.end()) {
        ++it->second;
        return true;
    }
    if (reads) pending_.emplace(&client, 1);
    return reads;
}

void ReadLanes::Post(const Client& client, std::function<void()> task) {
    const Client* key = &client;
    auto& lane = *lanes_[std::hash<const Client*>{}(key) % lanes_.size()];
    lane.Post([this, key, task = std::move(task)] {
        task();
        // The task still holds the client, so no other connection can have its address yet.
        std::lock_guard lock(mutex_);
        // The entry is there without a check, because Defer counted this task before Run posted
        // it.
        auto it = pending_.find(key);
        if (--it->second == 0) pending_.erase(it);
    });
}

void ReadLanes::Stop() {
    for (auto& lane : lanes_) lane->Stop();
}

}  // namespace server
