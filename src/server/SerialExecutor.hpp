#pragma once
// One worker thread that runs posted tasks in order (listener fan-out).
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace server {

/// Runs tasks one after another on its own thread.
class SerialExecutor {
  public:
    SerialExecutor();
    ~SerialExecutor();
    /// Queues `task`; tasks run in the order they were posted.
    void Post(std::function<void()> task);
    /// Runs what is queued, then stops the thread.
    void Stop();

  private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> tasks_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace server
