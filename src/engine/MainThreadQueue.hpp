#pragma once
// Work posted from background threads (service completions, listener snapshots) to run on
// the main thread; the engine drains it once per frame, before the frame hooks.
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace engine {

class MainQueuePoster;

class MainThreadQueue {
  public:
    MainThreadQueue();
    MainThreadQueue(const MainThreadQueue&) = delete;
    MainThreadQueue& operator=(const MainThreadQueue&) = delete;

    /// Queues `task` from any thread.
    void Post(std::function<void()> task) const;
    /// Runs every task queued so far, in order, on the calling (main) thread.
    /// Tasks posted while draining run on the next drain.
    std::size_t Drain();
    /// Number of tasks waiting.
    std::size_t Pending() const;
    /// Calls `hook` on the posting thread after every post, so that a loop that sleeps
    /// while nothing is queued can be woken; the hook must be quick and thread-safe.
    void OnPost(std::function<void()> hook);

  private:
    friend class MainQueuePoster;
    struct Shared {
        std::mutex mutex;
        std::vector<std::function<void()>> tasks;
        std::shared_ptr<const std::function<void()>> onPost;
        void Post(std::function<void()> task);
    };
    std::shared_ptr<Shared> shared_;
};

/// What service threads hold to post to a main-thread queue: it never keeps the queue alive,
/// and a task posted after the queue is gone is dropped, never run.
class MainQueuePoster {
  public:
    /// Posts to `queue` for as long as it exists.
    MainQueuePoster(const MainThreadQueue& queue) : shared_(queue.shared_) {}  // NOLINT
    /// Queues `task` from any thread; dropped when the queue is gone.
    void Post(std::function<void()> task) const;

  private:
    std::weak_ptr<MainThreadQueue::Shared> shared_;
};

}  // namespace engine
