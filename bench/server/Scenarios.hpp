#pragma once
// Measured traffic against running servers.
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Agent.hpp"
#include "Stats.hpp"

namespace bench {

/// Client-side I/O threads shared by every agent of a run.
class Rig {
  public:
    explicit Rig(int threads = 4);
    ~Rig();
    net::io_context& Io() { return ioc_; }

  private:
    net::io_context ioc_;
    net::executor_work_guard<net::io_context::executor_type> work_{ioc_.get_executor()};
    std::vector<std::thread> threads_;
};

/// One writer updates one room document `writes` times; each of `subscribers` listeners
/// (connected to `subscriberPort`) records write-sent to snapshot-held.
Samples FanOut(Rig& rig, unsigned short writerPort, unsigned short subscriberPort, int subscribers,
               int writes);

/// Acknowledged durable writes per second by `writers` sequential writers on their own documents.
double WriteRate(Rig& rig, const std::vector<unsigned short>& ports, int writers,
                 std::chrono::milliseconds duration);

/// Writers spread over `ports` at full speed while one listener per port watches every
/// writer's document; returns writes/s and the delivery latencies seen meanwhile.
std::pair<double, Samples> RateWithDelivery(Rig& rig, const std::vector<unsigned short>& ports,
                                            int writers, std::chrono::milliseconds duration);

/// Opens `count` connections, each signed in with two listeners; they stay in `keep`.
void OpenIdle(Rig& rig, unsigned short port, int count, std::vector<std::unique_ptr<Agent>>& keep);

/// Gives `count` users a document each in `users`, through one connection.
void MakeUsers(Rig& rig, unsigned short port, int count);

/// Keeps one user rewriting its own document every `every` until the object goes.
class UserChurn {
  public:
    UserChurn(Rig& rig, unsigned short port, std::chrono::milliseconds every);
    ~UserChurn();

  private:
    std::unique_ptr<Agent> agent_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

/// One connection holding `count` listeners on `collection`, each past its first snapshot.
std::unique_ptr<Agent> HoldListeners(Rig& rig, unsigned short port, const std::string& collection,
                                     int count);

/// Fills `allPlayRooms` with `rooms` documents of about `bytes` each.
void MakeLargeRooms(Rig& rig, unsigned short port, int rooms, int bytes);

/// Resident memory of a process in bytes.
long ResidentBytes(pid_t pid);

}  // namespace bench
