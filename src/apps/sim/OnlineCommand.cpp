/*
 * Reads the options of the online command, splits the matches played at once over driver threads,
 * and prints a summary when they are all done. Every driver shares one dealer, which holds the
 * total of matches, and one results object, which writes to the output stream. The threads are
 * joined before the summary is taken, so its figures cover the whole run.
 */
#include "apps/sim/OnlineCommand.hpp"

#include <algorithm>
#include <chrono>
#include <memory>
#include <ostream>
#include <thread>

#include <sys/resource.h>

#include "apps/sim/OnlineDriver.hpp"
#include "engine/Log.hpp"

namespace quartet {
namespace {

std::optional<services::ConnectionOptions> ParseServer(std::string url) {
    for (const char* scheme : {"ws://", "http://"})
        if (url.starts_with(scheme)) url = url.substr(std::string(scheme).size());
    if (auto slash = url.find('/'); slash != std::string::npos) url.resize(slash);
    const auto colon = url.rfind(':');
    if (colon == std::string::npos || colon == 0) return std::nullopt;
    services::ConnectionOptions options;
    options.host = url.substr(0, colon);
    // std::stoi throws both when there is no number and when it does not fit an int; both count as
    // a bad address. The range check has to come before the cast, which would wrap 65537 to 1.
    try {
        const int port = std::stoi(url.substr(colon + 1));
        if (port <= 0 || port > 65535) return std::nullopt;
        options.port = static_cast<unsigned short>(port);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return options;
}

// A set thread count wins. Otherwise the division can give 0, with three processors or when the
// count is unknown (reported as 0), so at least one thread is used.
int DriverThreads(const OnlineOptions& options) {
    if (options.threads > 0) return options.threads;
    // The devices' connection threads and a server on the same machine need the rest: more
    // driver threads only made the throw-to-replay times longer (docs/online-sim.md).
    return int(std::max(1u, std::thread::hardware_concurrency() / 4));
}

// The simulator's own processor time and peak memory, beside the servers' in the figures.
nlohmann::ordered_json OwnUsage() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Whole seconds plus microseconds: 2 s and 500000 us give 2.5. User and system time are added
    // up below.
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return {{"cpuSeconds", seconds(usage.ru_utime) + seconds(usage.ru_stime)},
            {"peakRssKiB", usage.ru_maxrss}};
}

}  // namespace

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
    // The transformer replaces the name by its number before it is stored, so "Prison" in any case
    // arrives in options.rule as 1.
    const std::map<std::string, int> rules{{"classic", 0}, {"prison", 1}};
    cmd.add_option("--rule", options.rule, "classic or prison")
        ->transform(CLI::CheckedTransformer(rules, CLI::ignore_case));
}

// Every address is parsed before any driver is made, so one bad entry ends the command with 2 and
// no match is started.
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
    // Never more threads than matches at once, so each driver's share below is at least 1.
    const int threads = std::min(DriverThreads(options), options.concurrency);
    SimResults results(out);
    MatchDealer dealer;
    dealer.total = options.matches;
    std::vector<std::unique_ptr<DriverThread>> drivers;
    for (int t = 0; t < threads; ++t) {
        // The remainder goes to the first drivers, one each: 10 matches at once on 4 threads are
        // shared as 3, 3, 2 and 2.
        const int share = options.concurrency / threads + (t < options.concurrency % threads);
        drivers.push_back(std::make_unique<DriverThread>(options, servers, share, dealer, results));
    }
    // Taken after the drivers are built, so their construction does not count as playing time.
    const auto begin = WallClock::now();
    {
        // The end of this block joins the threads, as std::jthread does when destroyed. Without
        // the block the time and the summary would be taken while matches still ran.
        std::vector<std::jthread> running;
        for (auto& driver : drivers) running.emplace_back([&driver] { driver->Run(); });
    }
    const double seconds = std::chrono::duration<double>(WallClock::now() - begin).count();
    auto summary = results.Summary(seconds);
    summary["pace"] = options.pace;
    summary["simulator"] = OwnUsage();
    out << summary.dump() << '\n';
    // A desynchronised or stuck match shows in the exit status only; the summary is printed either
    // way.
    return results.AnyFault() ? 1 : 0;
}

}  // namespace quartet
