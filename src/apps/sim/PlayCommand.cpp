/*
 * Plays a batch of seeded matches on several threads, then prints one line per match and a
 * summary. The workers draw indices from a shared counter and each writes only the result slot it
 * drew, so the slots need no lock. Printing waits until the threads have joined, which keeps the
 * lines in seed order whatever the number of jobs.
 */
#include "apps/sim/PlayCommand.hpp"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>
#include <vector>

#include "harness/MatchRunner.hpp"
#include "harness/ModelMatch.hpp"
#include "engine/Log.hpp"

namespace quartet {

// Rule and mode are given by name in any letter case and stored as numbers: "Prison" becomes 1.
void AddPlayOptions(CLI::App& command, PlayOptions& options) {
    const std::map<std::string, int> rules{{"classic", 0}, {"prison", 1}};
    const std::map<std::string, int> modes{{"computer", 0}, {"local", 1}};
    command.add_option("--matches", options.matches, "number of matches")->required();
    command.add_option("--players", options.players, "2, 3 or 4")->check(CLI::Range(2, 4));
    command.add_option("--seed", options.seed, "seed of the first match");
    command.add_option("--rule", options.rule, "classic or prison")
        ->transform(CLI::CheckedTransformer(rules, CLI::ignore_case));
    command.add_option("--mode", options.mode, "computer or local")
        ->transform(CLI::CheckedTransformer(modes, CLI::ignore_case));
    command.add_option("--jobs", options.jobs, "matches played at once")->check(CLI::Range(1, 64));
    command.add_option("--snapshots", options.snapshotDir, "write every snapshot into DIR");
    command.add_option("--board", options.boardFile, "board file");
    command.add_flag("--drawn", options.drawn, "play through the match scene, frame by frame");
}

int RunPlayCommand(const PlayOptions& options, std::ostream& out, std::ostream& err) {
    engine::Logger::SetStderrLevel(engine::LogLevel::Error);
    if (!options.snapshotDir.empty()) std::filesystem::create_directories(options.snapshotDir);
    // A negative count is treated as 0: no match is played and only the summary is printed.
    std::vector<MatchResult> results(std::size_t(std::max(options.matches, 0)));
    std::atomic<std::size_t> next{0};
    const auto start = std::chrono::steady_clock::now();
    // Each match is a world of its own; worlds share nothing, so any thread may run one.
    auto worker = [&] {
        // The index is drawn and tested in one step. With 3 matches and 2 threads, 0, 1 and 2 are
        // each drawn once, and any later draw ends its thread.
        for (std::size_t i; (i = next++) < results.size();) {
            MatchSetup setup;
            setup.players = options.players;
            setup.rule = options.rule;
            setup.mode = options.mode;
            // Seed 10 with 3 matches plays 10, 11 and 12, so the last can be repeated alone with
            // seed 12.
            setup.seed = options.seed + i;
            setup.boardFile = options.boardFile;
            int n = 0;
            std::function<void(const std::string&)> write;
            if (!options.snapshotDir.empty())
                write = [&, seed = setup.seed](const std::string& text) {
                    const auto path = std::filesystem::path(options.snapshotDir) /
                                      (std::to_string(seed) + "-" + std::to_string(++n) + ".json");
                    std::ofstream(path) << text;
                };
            results[i] = options.drawn ? PlayMatch(setup, write) : PlayModelMatch(setup, write);
        }
    };
    std::vector<std::thread> threads;
    // Starts at 1 because the calling thread works too: 4 jobs start 3 threads.
    for (int j = 1; j < options.jobs; ++j) threads.emplace_back(worker);
    worker();
    for (auto& t : threads) t.join();
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    int status = 0;
    double gameSeconds = 0;
    std::map<std::string, int> wins = {{"red", 0}, {"green", 0}, {"yellow", 0}, {"blue", 0}};
    for (const auto& r : results) {
        // Ends the run at once, without a summary; a stuck match only sets the status and the loop
        // goes on.
        if (r.boardRefused) {
            err << "the board was refused\n";
            return 1;
        }
        out << r.Line() << "\n";
        gameSeconds += r.gameSeconds;
        // The first in the ranking is the winner; a match without a ranking adds no win.
        if (!r.ranking.empty()) ++wins[r.ranking.front()];
        if (r.stuck) {
            err << "stuck match: seed " << r.seed << ", last snapshot " << r.lastSnapshot << "\n";
            status = 1;
        }
    }
    nlohmann::ordered_json summary;
    summary["matches"] = results.size();
    summary["wins"] = wins;
    // Cut to a whole number: 905 game seconds in 2 wall seconds give 452. A wall time of 0 gives 0
    // instead of a division by it.
    summary["gameSecondsPerWallSecond"] = wall > 0 ? std::int64_t(gameSeconds / wall) : 0;
    out << summary.dump() << "\n";
    return status;
}

}  // namespace quartet
