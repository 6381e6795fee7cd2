#pragma once
// Reader threads for the requests that read storage, so an I/O thread never waits for a read.
// A connection's requests keep the order they were sent in: while one of them waits for or
// runs on its lane, every later one of that connection follows it there.
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include "server/Client.hpp"
#include "server/SerialExecutor.hpp"

namespace server {

/// Lanes of reader threads. A connection with nothing pending takes the lane with the
/// fewest tasks waiting, and keeps it while any of its tasks waits there.
class ReadLanes {
  public:
    explicit ReadLanes(std::size_t lanes = 2);
    /// Runs `task` on the lane of `client` when it `reads` storage or an earlier task of the
    /// client is still on its lane; otherwise here and now. `task` keeps `client` alive.
    template <class Task>
    void Run(const Client& client, bool reads, Task&& task) {
        if (auto lane = Defer(client, reads))
            return Post(client, *lane, std::function<void()>(std::move(task)));
        task();
    }
    /// Runs what is queued, then stops the threads.
    void Stop();

  private:
    struct Pending {
        std::size_t lane = 0;
        int tasks = 0;
    };
    // Counts one more task of `client` on its lane when it has to go there; the lane.
    std::optional<std::size_t> Defer(const Client& client, bool reads);
    void Post(const Client& client, std::size_t lane, std::function<void()> task);

    std::mutex mutex_;
    std::unordered_map<const Client*, Pending> pending_;
    std::vector<int> waiting_;  // tasks per lane
    std::vector<std::unique_ptr<SerialExecutor>> lanes_;
};

}  // namespace server
