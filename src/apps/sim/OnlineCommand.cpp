/*
 * Plays many online matches against one or more servers and prints a JSON summary. The options are
 * parsed into OnlineOptions, the server addresses are checked, and the matches played at once are
 * split among driver threads that share one dealer and one set of results. While the drivers run,
 * a sampler thread watches the process's memory and threads. The summary is put together once the
 * drivers have finished, and the exit status tells whether the results hold a fault.
 */
#include "apps/sim/OnlineCommand.hpp"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <ostream>
#include <sstream>
#include <thread>

#include <unistd.h>

#include <sys/resource.h>

#include "apps/sim/OnlineDriver.hpp"
#include "engine/Log.hpp"

namespace quartet {
namespace {

std::optional<services::ConnectionOptions> ParseServer(std::string url) {
    for (const char* scheme : {"ws://", "http://"})
        if (url.starts_with(scheme)) url = url.substr(std::string(scheme).size());
    if (auto slash = url.find('/'); slash != std::string::npos) url.resize(slash);
    // The last colon is taken, so a host that itself contains colons stays whole.
    const auto colon = url.rfind(':');
    if (colon == std::string::npos || colon == 0) return std::nullopt;
    services::ConnectionOptions options;
    options.host = url.substr(0, colon);
    try {
        const int port = std::stoi(url.substr(colon + 1));
        // Tested before the cast, since 65536 would wrap to 0 in an unsigned short.
        if (port <= 0 || port > 65535) return std::nullopt;
        options.port = static_cast<unsigned short>(port);
    } catch (const std::exception&) {
        // stoi throws both for text without a number, as in "host:", and for a number too large
        // for an int.
        return std::nullopt;
    }
    return options;
}

int DriverThreads(const OnlineOptions& options) {
    if (options.threads > 0) return options.threads;
    // The devices' connection threads and a server on the same machine need the rest: more
    // driver threads only made the throw-to-replay times longer (docs/online-sim.md).
    return int(std::max(1u, std::thread::hardware_concurrency() / 4));
}

// The simulator's own processor time and peak memory, beside the servers' in the figures.
nlohmann::ordered_json OwnUsage() {
    // RUSAGE_SELF covers all threads of the process, and Linux gives ru_maxrss in KiB, as a peak
    // over the whole life of the process.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return {{"cpuSeconds", seconds(usage.ru_utime) + seconds(usage.ru_stime)},
            {"peakRssKiB", usage.ru_maxrss}};
}

// The process's resident memory and its threads, as /proc tells them (0 without it).
struct ProcessSample {
    std::int64_t rssBytes = 0;
    int threads = 0;
};

ProcessSample SampleProcess() {
    ProcessSample sample;
    std::ifstream statm("/proc/self/statm");
    std::int64_t size = 0, resident = 0;
    // The first two fields of statm are the total and the resident size in pages, hence the page
    // size: 1000 pages of 4096 bytes are 4096000 bytes.
    if (statm >> size >> resident) sample.rssBytes = resident * sysconf(_SC_PAGESIZE);
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("Threads:")) std::istringstream(line.substr(8)) >> sample.threads;
    return sample;
}

// What the devices cost while they play: the growth of the resident memory over the start,
// less the throw-to-replay times kept for the summary, divided by the devices alive, taken
// when the most were; and the threads of the process.
class DeviceCost {
  public:
    // The baseline is sampled before the sampler thread starts, so memory in use by then is not
    // charged to the devices.
    explicit DeviceCost(const SimResults& results)
        : results_(results), start_(SampleProcess()), sampler_([this](std::stop_token stop) {
              while (!stop.stop_requested()) {
                  Sample();
                  // About 50 samples a second; a peak shorter than the gap between two samples can
                  // be missed.
                  std::this_thread::sleep_for(std::chrono::milliseconds(20));
              }
          }) {}
    /// Stops sampling; the figures, beside the `drivers` threads that ran the devices.
    nlohmann::ordered_json Figures(int drivers) {
        // The sampler writes the peak fields without a lock, so it must be joined before they are
        // read. Call this once: joining a second time throws.
        sampler_.request_stop();
        sampler_.join();
        // Taking the kept times off can push the peak below the baseline, so the growth stops at
        // 0. A growth of 50 MiB with 100 devices gives 524288 bytes per device.
        const std::int64_t growth = std::max<std::int64_t>(0, peak_.rssBytes - start_.rssBytes);
        return {{"peak", peakDevices_},
                {"rssGrowthKiB", growth / 1024},
                {"bytesPerDevice", peakDevices_ > 0 ? growth / peakDevices_ : 0},
                {"processThreads", maxThreads_},
                {"driverThreads", drivers}};
    }

  private:
    // Runs on the sampler thread while the drivers work, so what it asks of results_ must bear
    // being called from another thread.
    void Sample() {
        const int devices = results_.LiveDevices();
        ProcessSample now = SampleProcess();
        now.rssBytes -= std::int64_t(results_.SampleBytes());
        // Taken from each sample, before the early return, so the highest thread count need not
        // come from the moment with the most devices. It includes the sampler and the main thread.
        maxThreads_ = std::max(maxThreads_, now.threads);
        // More devices win, and at an equal number the larger memory does: after 40 devices at 90
        // MiB, 40 at 95 replaces it and 38 at 99 is ignored.
        if (devices < peakDevices_ || (devices == peakDevices_ && now.rssBytes <= peak_.rssBytes))
            return;
        peakDevices_ = devices;
        peak_ = now;
    }
    const SimResults& results_;
    const ProcessSample start_;
    ProcessSample peak_;
    int peakDevices_ = 0, maxThreads_ = 0;
    // Declared last on purpose of order: the thread starts after the members it uses exist, and is
    // stopped and joined before they are destroyed.
    std::jthread sampler_;
};

}  // namespace

// Binds the options by reference, so the struct must outlive the parsing of the command line.
void AddOnlineOptions(CLI::App& cmd, OnlineOptions& options) {
    cmd.add_option("--server", options.server,
                   "the service, host:port (ws:// optional); several instances of one "
                   "service: the devices of every match are spread over them")
        ->required();
    cmd.add_option("--matches", options.matches, "matches to play")->check(CLI::PositiveNumber);
    cmd.add_option("--players", options.players, "sides per match")->check(CLI::Range(2, 4));
    cmd.add_option("--concurrency", options.concurrency, "matches played at once")
        ->check(CLI::PositiveNumber);
    cmd.add_option("--seed", options.seed, "seed of the first match");
    // The check refuses 0 on the command line, which leaves it free to mean "not given" in
    // DriverThreads.
    cmd.add_option("--threads", options.threads,
                   "driver threads, each stepping the devices of its share of the matches "
                   "(default: a quarter of the processors, at most the concurrency)")
        ->check(CLI::PositiveNumber);
    cmd.add_option("--frame-seconds", options.frameSeconds,
                   "game time of one frame of each device (default 1/60)")
        ->check(CLI::Range(0.001, 0.2));
    cmd.add_option("--pace", options.pace,
                   "game time runs at this many times wall time on every device, 1: in real "
                   "time (default 0: as fast as the processors allow)")
        ->check(CLI::NonNegativeNumber);
    cmd.add_option("--stall-seconds", options.stallSeconds,
                   "a match in which no device throws for this long (real time) is stuck")
        ->check(CLI::PositiveNumber);
    cmd.add_option("--drop-rate", options.dropRate,
                   "chance per throw that the thrower's connection drops")
        ->check(CLI::Range(0.0, 1.0));
    cmd.add_flag_callback(
        "--drawn", [&options] { options.drawnDevices = 4; },
        "every device runs the real match scene instead of the rules alone");
    cmd.add_option("--drawn-devices", options.drawnDevices,
                   "the first N devices of each match (the room's creator first) run the match "
                   "scene, the others the rules alone")
        ->check(CLI::Range(0, 4));
    const std::map<std::string, int> rules{{"classic", 0}, {"prison", 1}};
    cmd.add_option("--rule", options.rule, "classic or prison")
        ->transform(CLI::CheckedTransformer(rules, CLI::ignore_case));
}

// Returns 2 for an unusable server list before a match starts, 1 when the results hold a fault,
// else 0.
int RunOnlineCommand(const OnlineOptions& options, std::ostream& out, std::ostream& err) {
    std::vector<services::ConnectionOptions> servers;
    for (const std::string& url : options.server) {
        const auto server = ParseServer(url);
        if (!server) {
            err << "--server: expected host:port, got \"" << url << "\"\n";
            return 2;
        }
        servers.push_back(*server);
    }
    if (servers.empty()) {
        err << "--server: at least one host:port\n";
        return 2;
    }
    // A match's own log lines (thousands of devices) would drown the figures.
    engine::Logger::SetStderrLevel(engine::LogLevel::Error);
    // Capped at the concurrency so that each driver gets a share of at least one match.
    const int threads = std::min(DriverThreads(options), options.concurrency);
    SimResults results(out);
    MatchDealer dealer;
    dealer.total = options.matches;
    std::vector<std::unique_ptr<DriverThread>> drivers;
    for (int t = 0; t < threads; ++t) {
        // The remainder goes to the first drivers: 10 matches on 4 threads are shared as 3, 3, 2
        // and 2.
        const int share = options.concurrency / threads + (t < options.concurrency % threads);
        drivers.push_back(std::make_unique<DriverThread>(options, servers, share, dealer, results));
    }
    const auto begin = WallClock::now();
    DeviceCost cost(results);
    {
        // The inner block ends by destroying the jthreads, which joins them, so the code after it
        // runs once all drivers are done.
        std::vector<std::jthread> running;
        for (auto& driver : drivers) running.emplace_back([&driver] { driver->Run(); });
    }
    // Measured before Figures, whose wait for the sampler would otherwise count as playing time.
    const double seconds = std::chrono::duration<double>(WallClock::now() - begin).count();
    auto summary = results.Summary(seconds);
    summary["pace"] = options.pace;
    summary["simulator"] = OwnUsage();
    summary["devices"] = cost.Figures(threads);
    out << summary.dump() << '\n';
    return results.AnyFault() ? 1 : 0;
}

}  // namespace quartet
