#pragma once
// Reader threads for the requests that read storage, so an I/O thread never waits for a read.
// A connection's requests keep the order they were sent in: while one of them waits for or
// runs on its lane, every later one of that connection follows it there. A lane serves the
// connections waiting on it in turns, one request each, so a connection that sends many
// requests at once delays the others by one request of its own, not by all of them.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "server/Client.hpp"

namespace server {

/// Lanes of reader threads. A connection with nothing pending takes the lane with the
/// fewest tasks waiting, and keeps it while any of its tasks waits there.
class ReadLanes {
  public:
    explicit ReadLanes(std::size_t lanes = 2);
    ~ReadLanes();
    /// Runs `task` on the lane of `client` when it `reads` storage or an earlier task of the
    /// client is still on its lane; otherwise here and now. `task` keeps `client` alive.
    template <class Task>
    void Run(const Client& client, bool reads, Task&& task) {
        std::function<void()> queued(std::move(task));
        if (!Queue(client, reads, queued)) queued();
    }
    /// Runs what is queued, then stops the threads.
    void Stop();

  private:
    struct Pending {
        std::size_t lane = 0;
        std::deque<std::function<void()>> tasks;
        bool running = false;
    };
    struct Lane {
        std::deque<const Client*> turns;  // connections with a task waiting, in turn order
        std::size_t waiting = 0;          // tasks waiting or running
        std::thread thread;
    };
    // Queues `task` for `client` when it has to go to a lane; false to run it here.
    bool Queue(const Client& client, bool reads, std::function<void()>& task);
    void Work(std::size_t lane);

    std::mutex mutex_;
    std::condition_variable ready_;
    bool stopping_ = false;
    std::unordered_map<const Client*, Pending> pending_;
    std::vector<Lane> lanes_;
};

}  // namespace server
