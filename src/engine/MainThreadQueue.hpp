#pragma once
// Work posted from background threads (service completions, listener snapshots) to run on
// the main thread; the engine drains it once per frame, before the frame hooks.
#include <functional>
#include <mutex>
#include <vector>

namespace engine {

class MainThreadQueue {
  public:
    /// Queues `task` from any thread.
    void Post(std::function<void()> task);
    /// Runs every task queued so far, in order, on the calling (main) thread.
    /// Tasks posted while draining run on the next drain.
    std::size_t Drain();
    /// Number of tasks waiting.
    std::size_t Pending() const;

  private:
    mutable std::mutex mutex_;
    std::vector<std::function<void()>> tasks_;
};

}  // namespace engine
