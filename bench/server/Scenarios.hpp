#pragma once
// Measured traffic against running servers.
#include <sys/types.h>

#include <chrono>
#include <memory>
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

/// Resident memory of a process in bytes.
long ResidentBytes(pid_t pid);

}  // namespace bench
