#pragma once
// Measured traffic against running servers.
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <functional>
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

/// Write-sent to snapshot-held: for each delivery, and for the last delivery of each write.
struct FanOutSamples {
    Samples each, last;
};

/// One writer updates one room document `writes` times, one at a time; `subscribers`
/// listeners (connected to `subscriberPort`) hold each snapshot.
FanOutSamples FanOut(Rig& rig, unsigned short writerPort, unsigned short subscriberPort,
                     int subscribers, int writes);

/// The same traffic through a bare server that writes one ready-made frame to each
/// subscriber socket per message it reads: the raw-socket floor of FanOut.
FanOutSamples RawFanOut(Rig& rig, int subscribers, int writes);

/// Load of many small rooms: each has one writer and three listeners, and every writer
/// updates its room `perSecond` times a second, paced.
struct RoomsLoad {
    int rooms = 2500;
    double perSecond = 4;
    std::chrono::milliseconds duration{5000};
};

/// What the rooms load achieved: acknowledged writes/s, write-sent to each listener's
/// snapshot, and the server's CPU meanwhile (in cores).
struct RoomsResult {
    double writesPerSecond = 0;
    Samples delivery;
    double cores = 0;
};

/// Runs `load` against the server on `port`; `cpuSeconds` reads the server's CPU time.
RoomsResult Rooms(Rig& rig, unsigned short port, const RoomsLoad& load,
                  const std::function<double()>& cpuSeconds);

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
