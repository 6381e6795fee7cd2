#include "engine/MainThreadQueue.hpp"

namespace engine {

MainThreadQueue::MainThreadQueue() : shared_(std::make_shared<Shared>()) {}

void MainThreadQueue::Post(std::function<void()> task) const {
    std::lock_guard lock(shared_->mutex);
    shared_->tasks.push_back(std::move(task));
}

std::size_t MainThreadQueue::Drain() {
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard lock(shared_->mutex);
        batch.swap(shared_->tasks);
    }
    for (auto& task : batch) task();
    return batch.size();
}

std::size_t MainThreadQueue::Pending() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->tasks.size();
}

void MainQueuePoster::Post(std::function<void()> task) const {
    auto shared = shared_.lock();
    if (!shared) return;
    std::lock_guard lock(shared->mutex);
    shared->tasks.push_back(std::move(task));
}

}  // namespace engine
