/*
 * Keeps the tasks in a shared block under one mutex, and runs tasks outside that lock so that they
 * can post again. The queue owns the block, while posters hold it weakly.
 */
#include "engine/MainThreadQueue.hpp"

namespace engine {

MainThreadQueue::MainThreadQueue() : shared_(std::make_shared<Shared>()) {}

void MainThreadQueue::Shared::Post(std::function<void()> task) {
    std::shared_ptr<const std::function<void()>> hook;
    {
        std::lock_guard lock(mutex);
        tasks.push_back(std::move(task));
        // The copied pointer keeps this hook alive if OnPost replaces it before the call.
        hook = onPost;
    }
    if (hook) (*hook)();
}

void MainThreadQueue::Post(std::function<void()> task) const {
    shared_->Post(std::move(task));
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

void MainThreadQueue::OnPost(std::function<void()> hook) {
    auto shared = hook ? std::make_shared<const std::function<void()>>(std::move(hook)) : nullptr;
    std::lock_guard lock(shared_->mutex);
    shared_->onPost = std::move(shared);
}

void MainQueuePoster::Post(std::function<void()> task) const {
    // The locked pointer keeps the block, and so its mutex, alive until this post ends.
    if (auto shared = shared_.lock()) shared->Post(std::move(task));
}

}  // namespace engine
