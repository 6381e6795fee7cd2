// quartet-server-bench: end-to-end latency, fan-out, durable write rates and idle
// connections, each beside the raw floor measured in the same run.
#include <sys/resource.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "Floors.hpp"
#include "Scenarios.hpp"
#include "support/NonReadingListener.hpp"
#include "support/ServerProcess.hpp"

namespace {

// Only prints: a "MISSED" changes neither the control flow nor the exit status. The limit itself
// counts as met, so 1.50 against 1.50 passes in both directions. If two sample sets are both
// empty, their ratio is 0/0, a NaN that fails either comparison and so prints as MISSED.
void Verdict(const char* what, double measured, double limit, bool lowerIsBetter = true) {
    bool ok = lowerIsBetter ? measured <= limit : measured >= limit;
    std::printf("  -> %-48s %10.2f vs %10.2f  %s\n", what, measured, limit, ok ? "met" : "MISSED");
}

// The benchmark is one address opening thousands of connections at full speed: no caps or
// rate limits but the ones a scenario measures.
std::vector<std::string> Unlimited(std::vector<std::string> more = {}) {
    // Option and value are separate, adjacent arguments, so an entry must be added or removed as a
    // pair.
    std::vector<std::string> args{"--max-connections-per-address",
                                  "1000000",
                                  "--max-connections",
                                  "1000000",
                                  "--rate-sign-ups",
                                  "0",
                                  "--rate-log-ins",
                                  "0",
                                  "--rate-writes",
                                  "0",
                                  "--rate-listens",
                                  "0",
                                  "--rate-reads",
                                  "0",
                                  "--rate-reads-per-address",
                                  "0",
                                  "--rate-sign-ups-hourly",
                                  "0",
                                  "--max-unsigned-connections",
                                  "1000000",
                                  "--sign-in-timeout",
                                  "3600"};
    // The caller's arguments go after the fixed ones. This is how a scenario brings its thread
    // count or the one limit it is about, such as --max-queued-bytes-total.
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// Lifts the soft limit to the hard one, which needs no privilege. Each connection takes a
// descriptor, and the default idle run alone opens 10000. Child processes inherit the limit, so
// main calls this before it starts a server. A failure is ignored, and a low limit then shows up
// later as connections that cannot be opened.
void RaiseFileLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

// The write count is split over the rounds by integer division: 150 gives 50 per round and 30
// gives 10. A count below kRounds would give rounds of zero writes.
void FanOutThousand(bench::Rig& rig, unsigned short port, int subscribers, int writes) {
    constexpr int kRounds = 3;
    bench::Samples raw, service;
    for (int round = 0; round < kRounds; ++round) {
        auto r = bench::RawFanOut(rig, subscribers, writes / kRounds);
        auto s = bench::FanOut(rig, port, port, subscribers, writes / kRounds);
        // Samples are pooled and the percentiles taken once over all rounds, not averaged per
        // round. A pool of 150 samples puts p99 at sorted[148], the second largest, so single slow
        // deliveries weigh heavily here.
        raw.micros.insert(raw.micros.end(), r.last.micros.begin(), r.last.micros.end());
        service.micros.insert(service.micros.end(), s.last.micros.begin(), s.last.micros.end());
    }
    std::printf("== fan-out to %d subscribers (%d rounds alternating with the floor)\n",
                subscribers, kRounds);
    raw.Print("raw-socket fan-out, last delivery");
    service.Print("write -> last of the subscribers");
    Verdict("last delivery p50 / raw p50 (target <= 2)",
            service.Percentile(50) / raw.Percentile(50), 2);
    Verdict("last delivery p99 / raw p99", service.Percentile(99) / raw.Percentile(99), 2);
}

// perSecond is the rate of one room, so the total load is rooms times that. p99Target is in
// milliseconds. An empty coresTarget still prints the cores used but gives no verdict on them.
void RoomsAt(bench::Rig& rig, const testsupport::ServerProcess& server, int rooms, double perSecond,
             std::chrono::milliseconds duration, double p99Target,
             std::optional<double> coresTarget) {
    bench::RoomsLoad load{rooms, perSecond, duration};
    // CPU time is passed as a function, not a value, so that Rooms itself can read it at the
    // moments that belong to its load.
    auto r = bench::Rooms(rig, server.Port(), load, [&] { return server.CpuSeconds(); });
    std::printf("== %d rooms x %.0f writes/s (one writer, three listeners each)\n", rooms,
                perSecond);
    std::printf("writes/s acknowledged %.0f of %.0f; server CPU %.2f cores\n", r.writesPerSecond,
                perSecond * rooms, r.cores);
    r.delivery.Print("write -> each listener");
    // Samples are kept in microseconds and the target is in milliseconds, hence the division by
    // 1000.
    Verdict("delivery p99 in ms", r.delivery.Percentile(99) / 1000, p99Target);
    if (coresTarget) Verdict("server cores (target <= 2)", r.cores, *coresTarget);
}

// The PostgreSQL store on two instances of one database, beside raw commits and wakes.
void PostgresFigures(bench::Rig& rig, const std::string& pg, const std::filesystem::path& secret,
                     const std::vector<std::string>& threadArgs, std::chrono::milliseconds window,
                     bool quick) {
    // Having no database is a skip and not an error, so the rest of the benchmark is usable
    // without PostgreSQL.
    if (pg.empty()) {
        std::printf("== PostgreSQL skipped: set QUARTET_TEST_PG_URL or --pg\n");
        return;
    }
    std::printf("== PostgreSQL, two instances\n");
    auto url = testsupport::FreshPostgresDatabase("quartet_bench", pg);
    // Both processes get the same database URL and the same secret file, which makes them two
    // instances of one service. They are given port 0, so the real ports must be read from Port().
    testsupport::ServerProcess a(url, secret, 0, Unlimited(threadArgs)),
        b(url, secret, 0, Unlimited(threadArgs));
    // The floors run on a database of their own, in rounds alternating with the service.
    const auto floorUrl = testsupport::FreshPostgresDatabase("quartet_bench_floor", pg);
    constexpr int kPgRounds = 3;
    // Whole milliseconds: a 3000 ms window gives slices of 1000 ms, and the quick 1000 ms window
    // gives 333 ms.
    const auto slice = window / kPgRounds;
    // Rounds down as well: 500 / 3 is 166 wakes per round, 498 in all, and the quick run does 33
    // per round.
    const int wakes = (quick ? 100 : 500) / kPgRounds;
    double raw1 = 0, raw50 = 0, pgOne = 0, pgFifty = 0;
    // The service's two instances both listen, so each commit wakes two listeners; the
    // one-listener floor is printed beside it.
    bench::Samples wake, lone, cross;
    for (int round = 0; round < kPgRounds; ++round) {
        // Each rate is divided by the number of rounds as it is added, so the four sums end up as
        // plain means. Rates of 300, 330 and 360 add up as 100 + 110 + 120 = 330.
        raw1 += bench::PgCommitRate(floorUrl, 1, slice) / kPgRounds;
        pgOne += bench::WriteRate(rig, {a.Port()}, 1, slice) / kPgRounds;
        raw50 += bench::PgCommitRate(floorUrl, 50, slice) / kPgRounds;
        pgFifty += bench::WriteRate(rig, {a.Port(), b.Port()}, 50, slice) / kPgRounds;
        auto w = bench::PgNotifyWakes(floorUrl, wakes, 2);
        auto l = bench::PgNotifyWakes(floorUrl, wakes, 1);
        // Writes go in through instance a while the subscriber sits on b, so a delivery has to
        // cross from one process to the other through the database.
        auto c = bench::FanOut(rig, a.Port(), b.Port(), 1, wakes).each;
        wake.micros.insert(wake.micros.end(), w.micros.begin(), w.micros.end());
        lone.micros.insert(lone.micros.end(), l.micros.begin(), l.micros.end());
        cross.micros.insert(cross.micros.end(), c.micros.begin(), c.micros.end());
    }
    std::printf("raw single-row commits/s: 1 connection %.0f, 50 connections %.0f\n", raw1, raw50);
    std::printf("durable writes/s: 1 writer %.0f, 50 writers over 2 instances %.0f\n", pgOne,
                pgFifty);
    lone.Print("raw PostgreSQL commit + NOTIFY wake, 1 listener");
    wake.Print("raw PostgreSQL commit + NOTIFY wake, 2 listeners");
    cross.Print("write on A -> subscriber on B");
    // The final false turns the comparison round: for rates, higher is better.
    Verdict("1 writer / raw commit rate (target >= 0.6)", pgOne / raw1, 0.6, false);
    // Fifty writers are judged against the raw rate of one connection, not of fifty. At 500 raw
    // commits/s they must reach 1500, which takes more than one write after another on a single
    // connection. The raw rate of 50 connections is only printed.
    Verdict("50 writers / raw commit rate (target >= 3)", pgFifty / raw1, 3, false);
    Verdict("cross-instance p50 / commit+wake p50 (target <= 1.5)",
            cross.Percentile(50) / wake.Percentile(50), 1.5);
    // A separate run over the whole window, with rate and delivery latency taken from the same
    // load. It has no floor beside it and therefore no verdict.
    auto [rate, delivery] = bench::RateWithDelivery(rig, {a.Port(), b.Port()}, 50, window);
    std::printf("durable writes/s, 50 writers over 2 instances: %.0f\n", rate);
    delivery.Print("delivery at that rate (both instances)");
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"quartet-server benchmarks"};
    app.footer(
        "Environment: QUARTET_SERVER_BINARY runs another quartet-server build (to compare "
        "two in one session); QUARTET_TEST_PG_URL is the PostgreSQL server.");
    bool quick = false, pgOnly = false;
    int idle = 10000, subscribers = 1000, rooms = 2500, threads = 0;
    // The environment supplies the default and --pg overrides it. If both leave it empty,
    // PostgresFigures skips itself.
    std::string pg = testsupport::PostgresUrl();
    app.add_flag("--quick", quick, "fewer samples (a smoke run)");
    app.add_option("--idle", idle, "idle connections for the memory figure (0: skip)")
        ->capture_default_str();
    app.add_option("--subscribers", subscribers, "subscribers of the large fan-out (0: skip)")
        ->capture_default_str();
    app.add_option("--rooms", rooms, "rooms of the room loads (0: skip)")->capture_default_str();
    app.add_option("--server-threads", threads, "--threads of the server (0: its default)");
    app.add_option("--pg", pg, "PostgreSQL URL (default: $QUARTET_TEST_PG_URL)");
    app.add_flag("--pg-only", pgOnly, "only the PostgreSQL figures");
    // This macro returns from main on --help or a bad option, so nothing that starts a process or
    // creates a folder may come before it.
    CLI11_PARSE(app, argc, argv);
    RaiseFileLimit();
    std::vector<std::string> threadArgs;
    // With 0 the option is left out altogether, so the server picks its own default.
    if (threads > 0) threadArgs = {"--threads", std::to_string(threads)};
    // Both counts divide evenly by the five rounds below: 2000 gives 400 per round and 200 gives
    // 40.
    const int samples = quick ? 200 : 2000;
    const auto window = std::chrono::milliseconds(quick ? 1000 : 3000);

    // Declared before the server so that it is destroyed after it: the database and the secret
    // file live in this folder.
    testsupport::TempDir dir;
    // Returns before the SQLite server is started, so the PostgreSQL figures do not share the
    // machine with it.
    if (pgOnly) {
        bench::Rig rig;
        PostgresFigures(rig, pg, dir.Path() / "secret", threadArgs, window, quick);
        return 0;
    }
    // The clock covers the whole ServerProcess constructor, including the launch of the process,
    // not just the server's own setup.
    auto startBegin = std::chrono::steady_clock::now();
    testsupport::ServerProcess server("sqlite:" + (dir.Path() / "server.db").string(),
                                      dir.Path() / "secret", 0, Unlimited(threadArgs));
    std::printf(
        "server start to listening: %.1f ms\n",
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - startBegin)
            .count());
    bench::Rig rig;

    // The disk and cores are shared with other work, so the floor and the service are
    // measured in alternating rounds and each sees the same weather.
    constexpr int kRounds = 5;
    bench::Samples echo, agentEcho, commit, one, hundred;
    // These two are running sums, turned into rates after the loop: commitMicros is the total time
    // of the raw commits, and singleSum adds up one write rate per round.
    double commitMicros = 0, singleSum = 0;
    for (int round = 0; round < kRounds; ++round) {
        auto e = bench::EchoRoundTrips(samples / kRounds);
        auto ae = bench::AgentEchoRoundTrips(rig.Io(), samples / kRounds);
        auto c = bench::SqliteCommits(dir.Path(), (quick ? 200 : 1000) / kRounds);
        // Deletes the floor's database with its SQLite side files, so the next round begins with
        // an empty one. A leftover -wal beside a new database would belong to the old file.
        for (const char* suffix : {"", "-wal", "-shm"})
            std::filesystem::remove(dir.Path() / (std::string("floor.db") + suffix));
        auto o = bench::FanOut(rig, server.Port(), server.Port(), 1, samples / kRounds);
        singleSum += bench::WriteRate(rig, {server.Port()}, 1, window / kRounds);
        // Far fewer writes than with one subscriber, 60 per round instead of 400, since each of
        // them is delivered to 100 subscribers.
        auto h =
            bench::FanOut(rig, server.Port(), server.Port(), 100, (quick ? 50 : 300) / kRounds);
        hundred.micros.insert(hundred.micros.end(), h.each.micros.begin(), h.each.micros.end());
        echo.micros.insert(echo.micros.end(), e.micros.begin(), e.micros.end());
        agentEcho.micros.insert(agentEcho.micros.end(), ae.micros.begin(), ae.micros.end());
        commit.micros.insert(commit.micros.end(), c.micros.begin(), c.micros.end());
        one.micros.insert(one.micros.end(), o.each.micros.begin(), o.each.micros.end());
        for (double m : c.micros) commitMicros += m;
    }
    std::printf("== floor (%d rounds alternating with the service; disk of %s)\n", kRounds,
                dir.Path().c_str());
    echo.Print("raw loopback WebSocket echo, blocking client");
    agentEcho.Print("raw loopback WebSocket echo, the bench's client");
    commit.Print("raw SQLite WAL/FULL single-row commit");
    // The floor goes through the same client as the service figures, so the ratio judges
    // the server alone; the blocking client's floor is printed beside it.
    double floorP50 = agentEcho.Percentile(50) + commit.Percentile(50);
    double floorP99 = agentEcho.Percentile(99) + commit.Percentile(99);
    double blockingP50 = echo.Percentile(50) + commit.Percentile(50);
    // Commits divided by their total time, scaled from microseconds to seconds: 1000 commits
    // taking 2,000,000 us together give 500/s.
    double rawRate = 1e6 * double(commit.micros.size()) / commitMicros;
    std::printf(
        "floor p50=%.1f us p99=%.1f us (blocking client: p50=%.1f us p99=%.1f us); raw "
        "commit rate %.0f/s\n",
        floorP50, floorP99, blockingP50, echo.Percentile(99) + commit.Percentile(99), rawRate);
    std::printf("== SQLite service\n");
    one.Print("write -> 1 subscriber holds the snapshot");
    // Every round measured the same length of time, so the plain mean of the rates is the rate
    // over all of them.
    double single = singleSum / kRounds;
    std::printf("durable writes/s, 1 writer: %.0f\n", single);
    hundred.Print("write -> each of 100 subscribers");
    // Runs once over the full window, outside the alternating rounds.
    double fifty = bench::WriteRate(rig, {server.Port()}, 50, window);
    std::printf("durable writes/s, 50 writers on different documents: %.0f\n", fifty);
    Verdict("1 subscriber p50 / floor p50 (target <= 1.5)", one.Percentile(50) / floorP50, 1.5);
    std::printf("     (1 subscriber p50 / blocking-client floor p50: %.2f)\n",
                one.Percentile(50) / blockingP50);
    Verdict("1 subscriber p99 / floor p99 (target <= 3)", one.Percentile(99) / floorP99, 3);
    // Both sides are service figures, so this shows what the extra 99 subscribers cost whatever
    // the disk's speed.
    Verdict("100 subscribers p99 / 1-subscriber p99 (target <= 3)",
            hundred.Percentile(99) / one.Percentile(99), 3);
    Verdict("1 writer / raw commit rate (target >= 0.5)", single / rawRate, 0.5, false);
    Verdict("50 writers / raw commit rate (target >= 3)", fifty / rawRate, 3, false);

    if (subscribers > 0 || rooms > 0) {
        // A server of their own, so the memory they leave behind stays out of the idle figure.
        testsupport::TempDir loadDir;
        testsupport::ServerProcess load("sqlite:" + (loadDir.Path() / "db").string(),
                                        loadDir.Path() / "secret", 0, Unlimited(threadArgs));
        if (subscribers > 0) FanOutThousand(rig, load.Port(), subscribers, quick ? 30 : 150);
        const auto loadWindow = std::chrono::milliseconds(quick ? 2000 : 5000);
        if (rooms > 0) {
            // With the default 2500 rooms, 4 writes/s each make 10,000 writes/s in all. The goals
            // are a p99 of 4 ms and 2 cores.
            RoomsAt(rig, load, rooms, 4, loadWindow, 4, 2);
            // The 20,000 writes/s load has a latency goal only; its cores are printed above.
            RoomsAt(rig, load, rooms, 20000.0 / rooms, loadWindow, 20, std::nullopt);
        }
    }

    if (idle > 0) {
        std::printf("== %d idle connections, two listeners each\n", idle);
        // This server has already run the rounds above, so memory it took then is in the starting
        // value and is not charged to the idle connections.
        long before = bench::ResidentBytes(server.Pid());
        std::vector<std::unique_ptr<bench::Agent>> keep;
        bench::OpenIdle(rig, server.Port(), idle, keep);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        long after = bench::ResidentBytes(server.Pid());
        // Divides by the connections actually held, not the number asked for. A growth of
        // 80,000,000 bytes over 10000 connections gives 8000 each.
        double perConnection = double(after - before) / double(keep.size());
        std::printf("opened %zu; server RSS %.1f MiB -> %.1f MiB: %.0f bytes per connection\n",
                    keep.size(), double(before) / (1 << 20), double(after) / (1 << 20),
                    perConnection);
        Verdict("bytes per connection (target <= 10240)", perConnection, 10240);
        auto loaded = bench::FanOut(rig, server.Port(), server.Port(), 1, samples).each;
        loaded.Print("write -> 1 subscriber among the idle");
        // The connections must stay open until the loaded figure is taken. Closing them here,
        // followed by the pause, prepares the second idle-free run.
        for (auto& a : keep) a->Close();
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        // Judged against the idle-free figure taken before and again after, like the floor.
        auto again = bench::FanOut(rig, server.Port(), server.Port(), 1, samples).each;
        again.Print("write -> 1 subscriber, idle connections closed again");
        // The mean of the figures before and after evens out drift of the machine: 900 us and 1100
        // us give 1000 us, so the loaded p99 may reach 2000 us.
        double idleFree = (one.Percentile(99) + again.Percentile(99)) / 2;
        Verdict("p99 / idle-free p99 (target <= 2)", loaded.Percentile(99) / idleFree, 2);
    }

    {
        std::printf("== 10000 users, 20 listeners on users held by one client\n");
        testsupport::TempDir usersDir;
        testsupport::ServerProcess users("sqlite:" + (usersDir.Path() / "db").string(),
                                         usersDir.Path() / "secret", 0, Unlimited());
        bench::MakeUsers(rig, users.Port(), quick ? 2000 : 10000);
        // Other users keep editing their documents meanwhile, as players do.
        bench::UserChurn churn(rig, users.Port(), std::chrono::milliseconds(20));
        // The churn object is alive during both runs, so the listeners on users are the intended
        // difference between them.
        auto without = bench::FanOut(rig, users.Port(), users.Port(), 1, samples / 2).each;
        without.Print("unrelated write, no listeners on users");
        // Kept in a named variable so that it lives to the end of the block, past the second
        // measurement.
        auto holder = bench::HoldListeners(rig, users.Port(), "users", 20);
        auto with = bench::FanOut(rig, users.Port(), users.Port(), 1, samples / 2).each;
        with.Print("unrelated write, 20 listeners on users");
        Verdict("p99 with / without the listeners (target <= 2)",
                with.Percentile(99) / without.Percentile(99), 2);
    }

    {
        // 256 MiB in bytes. About 2 MB for each of 1000 listeners would be some 2 GB of queued
        // snapshots, about eight times this budget, so the limit really comes into play.
        constexpr long kBudget = 256l << 20;
        const int readers = quick ? 200 : 1000;
        std::printf("== %d connections listening to a large collection, never reading\n", readers);
        testsupport::TempDir bigDir;
        testsupport::ServerProcess big(
            "sqlite:" + (bigDir.Path() / "db").string(), bigDir.Path() / "secret", 0,
            Unlimited({"--max-queued-bytes-total", std::to_string(kBudget)}));
        bench::MakeLargeRooms(rig, big.Port(), 200, 10000);  // about 2 MB
        long before = bench::ResidentBytes(big.Pid());
        std::vector<std::unique_ptr<testsupport::NonReadingListener>> sleepers;
        long peak = before;
        for (int i = 0; i < readers; ++i) {
            // The listeners are collected so that they all stay connected until the last memory
            // reading. One that went away would no longer hold anything back.
            sleepers.push_back(
                std::make_unique<testsupport::NonReadingListener>(big.Port(), "allPlayRooms"));
            // Reads the memory at every 50th listener, 20 times for 1000, so a short spike between
            // two readings can go unseen.
            if (i % 50 == 0) peak = std::max(peak, bench::ResidentBytes(big.Pid()));
        }
        // A few changes on top, each sent to every listener.
        bench::MakeLargeRooms(rig, big.Port(), 20, 10000);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        peak = std::max(peak, bench::ResidentBytes(big.Pid()));
        std::printf("server RSS %.1f MiB before, peak %.1f MiB; outgoing budget %.0f MiB\n",
                    double(before) / (1 << 20), double(peak) / (1 << 20),
                    double(kBudget) / (1 << 20));
        // The limit is on the whole resident size, not the growth: 256 + 200 = 456 MiB, with the
        // extra 200 covering everything besides the queued bytes.
        Verdict("peak RSS MiB (target <= budget + 200)", double(peak) / (1 << 20),
                double(kBudget + (200l << 20)) / (1 << 20));
    }

    PostgresFigures(rig, pg, dir.Path() / "secret", threadArgs, window, quick);
    return 0;
}
