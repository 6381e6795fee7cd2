/*
 * Drives load through Agents whose callbacks run on the Rig's threads, and collects rates and
 * latencies. The measurements follow one path: connect, create documents, start listening where
 * pushes are timed, then send numbered writes and match pushes to send times by the number n.
 * TimeFanOut is shared by the service and the raw floor, DriveWriters by the two rate
 * measurements. The other functions prepare data or hold connections and listeners open. Hooks and
 * callbacks often refer to locals of the running function, which is why several pause after
 * closing their agents.
 */
#include "Scenarios.hpp"

#include <sys/socket.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <fstream>
#include <map>
#include <sstream>
#include <unordered_map>

namespace bench {

using nlohmann::json;

Rig::Rig(int threads) {
    // Agents' handlers run here, so with more than one thread the callbacks of different agents
    // can run at the same time.
    for (int i = 0; i < threads; ++i) threads_.emplace_back([this] { ioc_.run(); });
}

Rig::~Rig() {
    work_.reset();
    // Makes run() return even while reads are pending; the joins would otherwise wait for open
    // connections.
    ioc_.stop();
    for (auto& t : threads_) t.join();
}

namespace {

double Micros(Clock::duration d) {
    return std::chrono::duration<double, std::micro>(d).count();
}

// The document starts with n = 0, which is the first snapshot TimeFanOut waits for.
std::string NewRoom(Agent& writer) {
    return "allPlayRooms/" +
           writer.Call({{"op", "add"}, {"path", "allPlayRooms"}, {"data", {{"n", 0}}}})
               .value("docId", std::string());
}

}  // namespace

namespace {

// Times writes 1..`writes` (sent by `write(n)`, one at a time) until every agent of `subs`
// holds a push with data.n == n. `subscribe` runs once the hooks are in place; with
// `firstSnapshot`, each subscription answers with a snapshot of n == 0 first.
FanOutSamples TimeFanOut(std::vector<std::unique_ptr<Agent>>& subs, int writes,
                         const std::function<void()>& subscribe, bool firstSnapshot,
                         const std::function<void(int)>& write) {
    std::mutex mutex;
    std::condition_variable cv;
    // Both change under the mutex. current is the write being timed, 0 until the first snapshots
    // are in; received counts the pushes that carry it.
    int current = 0, received = 0;
    const int subscribers = int(subs.size());
    Clock::time_point sent, last;
    FanOutSamples samples;
    for (auto& agent : subs) {
        agent->OnPush([&](const json& push, Clock::time_point at) {
            if (!push.contains("data") || !push["data"].contains("n")) return;
            std::lock_guard lock(mutex);
            // Late pushes of an earlier write do not count.
            if (push["data"]["n"] != current) return;
            if (current > 0) samples.each.micros.push_back(Micros(at - sent));
            // Threads can get here in another order than their pushes arrived, so the latest
            // arrival is kept.
            last = std::max(last, at);
            ++received;
            cv.notify_all();
        });
    }
    subscribe();
    if (firstSnapshot) {
        std::unique_lock lock(mutex);
        cv.wait(lock, [&] { return received >= subscribers; });
    }
    for (int i = 1; i <= writes; ++i) {
        {
            std::lock_guard lock(mutex);
            // Set before the write goes out, because a push can arrive before write returns. If
            // three subscribers get theirs after 100, 140 and 120 microseconds, each gains all
            // three values and last gains 140.
            current = i;
            received = 0;
            sent = last = Clock::now();
        }
        write(i);
        std::unique_lock lock(mutex);
        // A missing push ends the run early: each keeps the pushes that came, and last gets no
        // entry for this write.
        if (!cv.wait_for(lock, std::chrono::seconds(10), [&] { return received >= subscribers; }))
            break;
        samples.last.micros.push_back(Micros(last - sent));
    }
    for (auto& s : subs) s->Close();
    // Close only posts to the strand and the hooks refer to this function's locals, so this leaves
    // time for handlers still running.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return samples;
}

std::vector<std::unique_ptr<Agent>> Connected(Rig& rig, unsigned short port, int count,
                                              bool signIn) {
    std::vector<std::unique_ptr<Agent>> agents;
    for (int i = 0; i < count; ++i) {
        agents.push_back(std::make_unique<Agent>(rig.Io(), port));
        agents.back()->Connect();
        if (signIn) agents.back()->SignIn();
    }
    return agents;
}

// One unmasked final text frame, as a server sends it.
std::string TextFrame(const std::string& payload) {
    std::string frame(1, char(0x81));
    if (payload.size() < 126) {
        frame += char(payload.size());
    } else {
        // From 126 bytes on, the length follows in two bytes, high byte first: 300 becomes 126, 1,
        // 44. The payload must not exceed 65535 bytes.
        frame += char(126);
        frame += char(payload.size() >> 8);
        frame += char(payload.size() & 0xff);
    }
    return frame + payload;
}

}  // namespace

FanOutSamples FanOut(Rig& rig, unsigned short writerPort, unsigned short subscriberPort,
                     int subscribers, int writes) {
    Agent writer(rig.Io(), writerPort);
    writer.Connect();
    writer.SignIn();
    std::string room = NewRoom(writer);
    auto subs = Connected(rig, subscriberPort, subscribers, true);
    auto samples = TimeFanOut(
        subs, writes,
        [&] {
            std::vector<std::future<json>> answers;
            // The requests all go out before the first wait, so the subscriptions are set up side
            // by side.
            for (auto& s : subs) answers.push_back(s->Request({{"op", "listen"}, {"path", room}}));
            for (auto& a : answers) a.get();
        },
        true,
        [&](int n) {
            writer.RequestAsync({{"op", "update"}, {"path", room}, {"data", {{"n", n}}}},
                                [](const json&) {});
        });
    writer.Close();
    return samples;
}

FanOutSamples RawFanOut(Rig& rig, int subscribers, int writes) {
    namespace beast = boost::beast;
    using tcp = net::ip::tcp;
    net::io_context ioc;
    tcp::acceptor acceptor(ioc, tcp::endpoint(net::ip::make_address("127.0.0.1"), 0));
    const auto port = acceptor.local_endpoint().port();
    // The first connection writes; every message it sends goes out to all the others.
    std::thread server([&] {
        std::vector<beast::websocket::stream<tcp::socket>> peers;
        // Accepts subscribers + 1 connections in order. The writer's Connect returns only after
        // its handshake and comes first, so it is peer 0.
        for (int i = 0; i <= subscribers; ++i) {
            tcp::socket socket(ioc);
            acceptor.accept(socket);
            socket.set_option(tcp::no_delay(true));
            peers.emplace_back(std::move(socket)).accept();
        }
        beast::flat_buffer buffer;
        beast::error_code ec;
        for (;;) {
            peers[0].read(buffer, ec);
            if (ec) return;
            auto request = json::parse(beast::buffers_to_string(buffer.data()));
            buffer.consume(buffer.size());
            json push{{"push", "snapshot"},
                      {"path", request["path"]},
                      {"exists", true},
                      {"data", request["data"]},
                      {"version", request["data"]["n"]}};
            // The body is serialised once per write. Its opening brace is cut off so that each
            // peer's listener number can go in front.
            const std::string tail = push.dump().substr(1);
            for (std::size_t i = 1; i < peers.size(); ++i) {
                auto frame = TextFrame("{\"listener\":" + std::to_string(i) + "," + tail);
                auto fd = peers[i].next_layer().native_handle();
                // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE,
                // which would end the process.
                if (::send(fd, frame.data(), frame.size(), MSG_NOSIGNAL) < 0) return;
            }
        }
    });
    Agent writer(rig.Io(), port);
    writer.Connect();
    // No sign-in, as this server reads only from peer 0 and would never answer the subscribers.
    auto subs = Connected(rig, port, subscribers, false);
    auto samples = TimeFanOut(
        subs, writes, [] {}, false,
        [&](int n) {
            writer.RequestAsync(
                {{"op", "update"}, {"path", "allPlayRooms/floor"}, {"data", {{"n", n}}}},
                [](const json&) {});
        });
    // Closing the writer fails the server's read, which ends its loop; the join needs that.
    writer.Close();
    server.join();
    return samples;
}

namespace {

// Keeps one write per agent in flight for `duration` (agent w sends request(w, n) for
// n = 1, 2, ...; beforeSend runs just before each); returns acknowledged writes per second.
// Returns once every agent has stopped sending.
double DriveWriters(std::vector<std::unique_ptr<Agent>>& agents, std::chrono::milliseconds duration,
                    const std::function<json(int, int)>& request,
                    const std::function<void(int, int)>& beforeSend) {
    const int writers = int(agents.size());
    std::atomic<long> acked{0};
    std::atomic<bool> running{true};
    std::atomic<int> idle{0};
    // Each response starts the same agent's next write, so one is in flight per agent. request and
    // beforeSend can run on several I/O threads at once for different agents and must allow that.
    std::function<void(int, int)> next = [&](int w, int n) {
        if (!running) {
            ++idle;
            return;
        }
        if (beforeSend) beforeSend(w, n);
        agents[std::size_t(w)]->RequestAsync(request(w, n), [&, w, n](const json& r) {
            // A refused write is not counted, but the chain goes on.
            if (r.value("ok", false) && running) ++acked;
            next(w, n + 1);
        });
    };
    auto start = Clock::now();
    for (int w = 0; w < writers; ++w) next(w, 1);
    std::this_thread::sleep_for(duration);
    // Taken before the stop, so the wait for the last responses does not change the rate: 3000 in
    // 2 s is 1500.
    long count = acked;
    auto elapsed = Clock::now() - start;
    // Each chain now stops at its next response. The wait below must see them all stop, because
    // the callbacks refer to locals.
    running = false;
    while (idle < writers) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return double(count) / std::chrono::duration<double>(elapsed).count();
}

}  // namespace

double WriteRate(Rig& rig, const std::vector<unsigned short>& ports, int writers,
                 std::chrono::milliseconds duration) {
    std::vector<std::unique_ptr<Agent>> agents;
    std::vector<std::string> paths;
    for (int i = 0; i < writers; ++i) {
        // Ports are handed out in turn, so five writers on two ports split 3 and 2. The list must
        // not be empty.
        agents.push_back(std::make_unique<Agent>(rig.Io(), ports[std::size_t(i) % ports.size()]));
        agents.back()->Connect();
        paths.push_back("users/" + agents.back()->SignIn());
    }
    const double rate = DriveWriters(
        agents, duration,
        [&](int w, int n) {
            return json{{"op", "merge"}, {"path", paths[std::size_t(w)]}, {"data", {{"n", n}}}};
        },
        {});
    for (auto& a : agents) a->Close();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return rate;
}

std::pair<double, Samples> RateWithDelivery(Rig& rig, const std::vector<unsigned short>& ports,
                                            int writers, std::chrono::milliseconds duration) {
    std::mutex mutex;
    // Keyed by room and n, since each room counts its writes from 1.
    std::map<std::pair<std::string, int>, Clock::time_point> sentAt;
    Samples samples;
    std::vector<std::unique_ptr<Agent>> watchers, agents;
    std::vector<std::string> rooms;
    for (int i = 0; i < writers; ++i) {
        agents.push_back(std::make_unique<Agent>(rig.Io(), ports[std::size_t(i) % ports.size()]));
        agents.back()->Connect();
        agents.back()->SignIn();
        rooms.push_back(NewRoom(*agents.back()));
    }
    for (auto port : ports) {
        auto w = std::make_unique<Agent>(rig.Io(), port);
        w->Connect();
        w->SignIn();
        w->OnPush([&](const json& push, Clock::time_point at) {
            if (!push.contains("data") || !push["data"].contains("n") || !push.contains("path"))
                return;
            std::lock_guard lock(mutex);
            // First snapshots carry n = 0, which has no entry, so they add no sample.
            auto it = sentAt.find({push["path"].get<std::string>(), push["data"]["n"].get<int>()});
            if (it != sentAt.end()) samples.micros.push_back(Micros(at - it->second));
        });
        // Each watcher follows all rooms, so a write can give one sample per port: 100 writes with
        // 2 ports give up to 200.
        for (const auto& room : rooms) w->Call({{"op", "listen"}, {"path", room}});
        watchers.push_back(std::move(w));
    }
    const double rate = DriveWriters(
        agents, duration,
        [&](int w, int n) {
            return json{{"op", "update"}, {"path", rooms[std::size_t(w)]}, {"data", {{"n", n}}}};
        },
        [&](int w, int n) {
            std::lock_guard lock(mutex);
            // Recorded before the send, or a fast push would find nothing.
            sentAt[{rooms[std::size_t(w)], n}] = Clock::now();
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // let the last deliveries land
    for (auto& a : agents) a->Close();
    for (auto& w : watchers) w->Close();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::lock_guard lock(mutex);
    return {rate, samples};
}

RoomsResult Rooms(Rig& rig, unsigned short port, const RoomsLoad& load,
                  const std::function<double()>& cpuSeconds) {
    struct Room {
        std::unique_ptr<Agent> writer;
        std::vector<std::unique_ptr<Agent>> listeners;
        std::string path;
        std::atomic<int> n{0};
        // Send times of the last few writes, by n modulo their count.
        std::array<std::atomic<std::int64_t>, 8> sentNanos{};
    };
    // Sized once and never grown: byPath holds pointers into it, and the atomics make a Room
    // immovable.
    std::vector<Room> rooms(std::size_t(load.rooms));
    std::unordered_map<std::string, Room*> byPath;
    std::mutex mutex;
    Samples delivery;
    std::atomic<bool> measuring{false};
    std::atomic<long> acked{0};
    for (auto& room : rooms) {
        room.writer = std::make_unique<Agent>(rig.Io(), port);
        room.writer->Connect();
        room.writer->SignIn();
        room.path = NewRoom(*room.writer);
        // The map is complete before the first listener is opened, so the hooks can read it
        // without a lock.
        byPath[room.path] = &room;
    }
    for (auto& room : rooms) {
        room.listeners = Connected(rig, port, 3, true);
        std::vector<std::future<json>> answers;
        for (auto& l : room.listeners) {
            l->OnPush([&](const json& push, Clock::time_point at) {
                if (!measuring || !push.contains("path") || !push.contains("data")) return;
                auto it = byPath.find(push["path"].get<std::string>());
                if (it == byPath.end()) return;
                Room& r = *it->second;
                int n = push["data"].value("n", -1);
                // A slot is valid for the last 8 writes. With r.n = 12, write 5 still has its
                // slot, while write 4's now holds the time of write 12. The first test drops the
                // initial n = 0.
                if (n <= 0 || n > r.n || r.n - n >= int(r.sentNanos.size())) return;
                auto sent = Clock::time_point(
                    Clock::duration(r.sentNanos[std::size_t(n) % r.sentNanos.size()].load()));
                std::lock_guard lock(mutex);
                delivery.micros.push_back(Micros(at - sent));
            });
            answers.push_back(l->Request({{"op", "listen"}, {"path", room.path}}));
        }
        for (auto& a : answers) a.get();
    }
    // One pacer sends the writes round-robin, so each room's writes are evenly spaced.
    const double total = load.perSecond * load.rooms;
    const auto start = Clock::now();
    const double cpuBefore = cpuSeconds();
    measuring = true;
    long sent = 0;
    for (auto now = start; now - start < load.duration; now = Clock::now()) {
        // Derived from the elapsed time, so a long sleep is caught up: 100 rooms at 2 per second
        // owe 10 writes after 50 ms.
        long due = long(total * std::chrono::duration<double>(now - start).count());
        for (; sent < due; ++sent) {
            auto& room = rooms[std::size_t(sent % load.rooms)];
            int n = room.n + 1;
            // The time is stored before n is published, so a hook that accepts n finds its send
            // time in the slot.
            room.sentNanos[std::size_t(n) % room.sentNanos.size()] =
                Clock::now().time_since_epoch().count();
            room.n = n;
            room.writer->RequestAsync({{"op", "update"}, {"path", room.path}, {"data", {{"n", n}}}},
                                      [&](const json& r) {
                                          if (r.value("ok", false)) ++acked;
                                      });
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    RoomsResult result;
    // CPU time over wall time: 3 CPU seconds in 2 s means 1.5 cores.
    result.cores = (cpuSeconds() - cpuBefore) / seconds;
    // Read before the pause, so acknowledgements that arrive during it are not counted.
    result.writesPerSecond = double(acked) / seconds;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the last deliveries
    measuring = false;
    for (auto& room : rooms) {
        room.writer->Close();
        for (auto& l : room.listeners) l->Close();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::lock_guard lock(mutex);
    result.delivery = delivery;
    return result;
}

void OpenIdle(Rig& rig, unsigned short port, int count, std::vector<std::unique_ptr<Agent>>& keep) {
    constexpr int kOpeners = 8;
    // One list per thread, so no lock is needed; they are merged after the joins.
    std::vector<std::vector<std::unique_ptr<Agent>>> parts(kOpeners);
    std::vector<std::thread> openers;
    for (int t = 0; t < kOpeners; ++t) {
        openers.emplace_back([&, t] {
            // Thread t takes every eighth index: for a count of 20, thread 0 opens 0, 8 and 16.
            for (int i = t; i < count; i += kOpeners) {
                auto a = std::make_unique<Agent>(rig.Io(), port);
                // A failed connection is skipped, so keep can grow by less than count.
                if (!a->Connect()) continue;
                std::string uid = a->SignIn();
                auto first = a->Request({{"op", "listen"}, {"path", "users/" + uid}});
                auto second = a->Request({{"op", "listen"}, {"path", "users/" + uid + "/myRooms"}});
                first.get();
                second.get();
                parts[std::size_t(t)].push_back(std::move(a));
            }
        });
    }
    for (auto& t : openers) t.join();
    for (auto& p : parts) {
        for (auto& a : p) keep.push_back(std::move(a));
    }
}

void MakeUsers(Rig& rig, unsigned short port, int count) {
    Agent agent(rig.Io(), port);
    agent.Connect();
    // Pipelined in windows: sign in as a new user, write its document, next.
    constexpr int kWindow = 200;
    // The window bounds the unanswered writes: 450 users go in 200, 200 and 50. Sign-ins still
    // wait one by one, because each write needs its uid.
    for (int done = 0; done < count; done += kWindow) {
        std::vector<std::future<json>> acks;
        for (int i = done; i < std::min(count, done + kWindow); ++i) {
            auto uid = agent.SignIn();
            acks.push_back(agent.Request({{"op", "set"},
                                          {"path", "users/" + uid},
                                          {"data", {{"Name", "Player " + std::to_string(i)}}}}));
        }
        for (auto& a : acks) a.get();
    }
}

UserChurn::UserChurn(Rig& rig, unsigned short port, std::chrono::milliseconds every)
    : agent_(std::make_unique<Agent>(rig.Io(), port)) {
    agent_->Connect();
    auto uid = agent_->SignIn();
    thread_ = std::thread([this, uid, every] {
        for (int n = 0; !stop_; ++n) {
            agent_->Call({{"op", "set"},
                          {"path", "users/" + uid},
                          {"data", {{"Name", "N" + std::to_string(n)}}}});
            std::this_thread::sleep_for(every);
        }
    });
}

UserChurn::~UserChurn() {
    stop_ = true;
    // The loop checks stop_ once a round, so this can take a whole pause. The agent is closed only
    // afterwards, because a running Call needs its response.
    thread_.join();
    agent_->Close();
}

std::unique_ptr<Agent> HoldListeners(Rig& rig, unsigned short port, const std::string& collection,
                                     int count) {
    auto agent = std::make_unique<Agent>(rig.Io(), port);
    agent->Connect();
    agent->SignIn();
    // Outlives this call: later pushes still reach the handler.
    struct Firsts {
        std::mutex mutex;
        std::condition_variable cv;
        int count = 0;
    };
    auto firsts = std::make_shared<Firsts>();
    // Set before the first listen, so that no first snapshot is missed.
    agent->OnPush([firsts](const json& push, Clock::time_point) {
        if (!push.contains("docs")) return;
        std::lock_guard lock(firsts->mutex);
        ++firsts->count;
        firsts->cv.notify_all();
    });
    for (int i = 0; i < count; ++i) agent->Call({{"op", "listen"}, {"path", collection}});
    std::unique_lock lock(firsts->mutex);
    // Counts pushes, not distinct listeners, and gives up after 60 s. The agent is returned either
    // way and holds the listeners.
    firsts->cv.wait_for(lock, std::chrono::seconds(60), [&] { return firsts->count >= count; });
    return agent;
}

void MakeLargeRooms(Rig& rig, unsigned short port, int rooms, int bytes) {
    Agent agent(rig.Io(), port);
    agent.Connect();
    agent.SignIn();
    std::vector<std::future<json>> acks;
    for (int i = 0; i < rooms; ++i)
        acks.push_back(agent.Request({{"op", "add"},
                                      {"path", "allPlayRooms"},
                                      {"data", {{"Pad", std::string(std::size_t(bytes), 'p')}}}}));
    // The adds were sent without waiting, so they can all be outstanding until here.
    for (auto& a : acks) a.get();
}

long ResidentBytes(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            // Skips the six characters of the label; the number is in kB, so 2048 gives 2097152
            // bytes.
            std::istringstream in(line.substr(6));
            long kb = 0;
            in >> kb;
            return kb * 1024;
        }
    }
    return 0;
}

}  // namespace bench
