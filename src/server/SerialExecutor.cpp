/*
 * Hands tasks from other threads to a single worker through a queue guarded by a mutex and a
 * condition variable.
 */
#include "server/SerialExecutor.hpp"

namespace server {

SerialExecutor::SerialExecutor() {
    thread_ = std::thread([this] {
        for (;;) {
            std::function<void()> task;
            {
                std::unique_lock lock(mutex_);
                ready_.wait(lock, [&] { return stopping_ || !tasks_.empty(); });
                // An empty queue gets past the wait only when stopping, so tasks queued before
                // Stop still run.
                if (tasks_.empty()) return;
                task = std::move(tasks_.front());
                tasks_.pop_front();
            }
            // Runs without the lock, so a task can post further tasks without deadlock.
            task();
        }
    });
}

SerialExecutor::~SerialExecutor() {
    Stop();
}

void SerialExecutor::Post(std::function<void()> task) {
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    ready_.notify_one();
}

void SerialExecutor::Stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        ready_.notify_one();
    }
    if (thread_.joinable()) thread_.join();
}

}  // namespace server
