/*
 * Hands tasks to a fixed set of threads while keeping each client's tasks in order. Queue files a
 * task under its client and gives the client a turn on a lane; Work takes a turn, runs one task
 * and puts the client back in line if more remain. One mutex guards all of this and is released
 * while a task runs.
 */
#include "server/ReadLanes.hpp"

#include <algorithm>

namespace server {

ReadLanes::ReadLanes(std::size_t lanes) : lanes_(lanes) {
    // The vector already has its full size, so the Lane reference each Work holds stays valid.
    for (std::size_t i = 0; i < lanes; ++i) lanes_[i].thread = std::thread([this, i] { Work(i); });
}

ReadLanes::~ReadLanes() {
    Stop();
}

bool ReadLanes::Queue(const Client& client, bool reads, std::function<void()>& task) {
    {
        std::lock_guard lock(mutex_);
        auto it = pending_.find(&client);
        if (it == pending_.end()) {
            // Returning false leaves task unmoved, which Run needs to call it itself.
            if (!reads) return false;
            auto quietest = std::min_element(lanes_.begin(), lanes_.end(), [](auto& a, auto& b) {
                return a.waiting < b.waiting;
            });
            it = pending_.emplace(&client, Pending{std::size_t(quietest - lanes_.begin()), {}})
                     .first;
        }
        Pending& p = it->second;
        Lane& lane = lanes_[p.lane];
        // A connection not already in line (or running) takes the last turn.
        if (p.tasks.empty() && !p.running) lane.turns.push_back(&client);
        p.tasks.push_back(std::move(task));
        ++lane.waiting;
    }
    // All lanes share this condition, so waking just one thread could wake the wrong lane.
    ready_.notify_all();
    return true;
}

void ReadLanes::Work(std::size_t index) {
    std::unique_lock lock(mutex_);
    Lane& lane = lanes_[index];
    for (;;) {
        ready_.wait(lock, [&] { return stopping_ || !lane.turns.empty(); });
        // Reached with no turns only when stopping, so queued tasks are finished first.
        if (lane.turns.empty()) return;
        const Client* key = lane.turns.front();
        lane.turns.pop_front();
        Pending& p = pending_.at(key);
        auto task = std::move(p.tasks.front());
        p.tasks.pop_front();
        p.running = true;
        lock.unlock();
        task();
        lock.lock();
        // The task still holds the client, so no other connection can have its address yet.
        --lane.waiting;
        Pending& after = pending_.at(key);
        after.running = false;
        if (after.tasks.empty())
            pending_.erase(key);
        else
            lane.turns.push_back(key);
        lock.unlock();
        // Destroying the task may release the client, so it happens outside the lock and after the
        // entry's bookkeeping.
        task = nullptr;
        lock.lock();
    }
}

void ReadLanes::Stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    ready_.notify_all();
    for (auto& lane : lanes_) {
        // The joinable test lets the destructor call Stop again after an explicit one.
        if (lane.thread.joinable()) lane.thread.join();
    }
}

}  // namespace server
