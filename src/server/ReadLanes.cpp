#include "server/ReadLanes.hpp"

#include <algorithm>

namespace server {

ReadLanes::ReadLanes(std::size_t lanes) : waiting_(lanes, 0) {
    for (std::size_t i = 0; i < lanes; ++i) lanes_.push_back(std::make_unique<SerialExecutor>());
}

std::optional<std::size_t> ReadLanes::Defer(const Client& client, bool reads) {
    std::lock_guard lock(mutex_);
    auto it = pending_.find(&client);
    if (it == pending_.end()) {
        if (!reads) return std::nullopt;
        auto lane = std::size_t(std::min_element(waiting_.begin(), waiting_.end()) -
                                waiting_.begin());
        it = pending_.emplace(&client, Pending{lane, 0}).first;
    }
    ++it->second.tasks;
    ++waiting_[it->second.lane];
    return it->second.lane;
}

void ReadLanes::Post(const Client& client, std::size_t lane, std::function<void()> task) {
    const Client* key = &client;
    lanes_[lane]->Post([this, key, lane, task = std::move(task)] {
        task();
        // The task still holds the client, so no other connection can have its address yet.
        std::lock_guard lock(mutex_);
        --waiting_[lane];
        auto it = pending_.find(key);
        if (--it->second.tasks == 0) pending_.erase(it);
    });
}

void ReadLanes::Stop() {
    for (auto& lane : lanes_) lane->Stop();
}

}  // namespace server
