// quartet-sim: headless tools around the match: board check, computer matches, replays,
// online matches against a service.
#include <iostream>

#include <CLI/CLI.hpp>

#include "apps/sim/BoardCommand.hpp"
#include "apps/sim/OnlineCommand.hpp"
#include "apps/sim/PlayCommand.hpp"
#include "apps/sim/ReplayCommand.hpp"
#include "base/CommandLine.hpp"
#include "rules/BoardData.hpp"

// Builds the whole command-line grammar before anything runs: each subcommand's options are bound
// by reference to locals of main, which the parse fills in. ParseCommandLine then either ends the
// program with a status or lets control go on to the one subcommand that was parsed. That
// subcommand's Run function gets the filled options with the standard streams, and its return
// value becomes the exit status.
int main(int argc, char** argv) {
    CLI::App app{"Quartet headless simulator"};
    base::AddVersionFlag(app, "quartet-sim");
    // Exactly one subcommand: a bare call is a usage error and exits with 2.
    app.require_subcommand(1);
    const std::map<std::string, int> rules{{"classic", 0}, {"prison", 1}};

    auto* board = app.add_subcommand("board", "check the board and print it as a map");
    // The default stands unless --file overwrites it during the parse.
    std::string boardFile = quartet::BoardData::DefaultPath();
    int boardRule = 0;
    board->add_option("--file", boardFile, "board file");
    // The transformer turns the name into its number before storing it, so "Prison" gives 1. A
    // value outside the map ends the parse as a usage error.
    board->add_option("--rule", boardRule, "classic or prison")
        ->transform(CLI::CheckedTransformer(rules, CLI::ignore_case));

    quartet::PlayOptions play;
    auto* playCmd = app.add_subcommand("play", "play computer matches");
    quartet::AddPlayOptions(*playCmd, play);

    quartet::ReplayOptions replay;
    auto* replayCmd = app.add_subcommand("replay", "restore a snapshot and play throws");
    replayCmd->add_option("--snapshot", replay.snapshotFile, "snapshot file")->required();
    // Commas split one argument into several throws: "--dice 6,3" stores 6 and 3.
    replayCmd->add_option("--dice", replay.dice, "throws, in order")->delimiter(',');
    replayCmd->add_option("--pieces", replay.pieces, "names of the pieces to move")->delimiter(',');
    replayCmd->add_option("--rule", replay.rule, "classic or prison")
        ->transform(CLI::CheckedTransformer(rules, CLI::ignore_case));
    replayCmd->add_flag("--events", replay.events, "print the match's events first");
    replayCmd->add_option("--board", replay.boardFile, "board file");

    quartet::OnlineOptions online;
    auto* onlineCmd =
        app.add_subcommand("online", "play online matches, every side its own device");
    quartet::AddOnlineOptions(*onlineCmd, online);

    if (auto status = base::ParseCommandLine(app, argc, argv)) return *status;
    if (board->parsed())
        return quartet::RunBoardCommand(boardFile, boardRule, std::cout, std::cerr);
    if (playCmd->parsed()) return quartet::RunPlayCommand(play, std::cout, std::cerr);
    if (replayCmd->parsed()) return quartet::RunReplayCommand(replay, std::cout, std::cerr);
    if (onlineCmd->parsed()) return quartet::RunOnlineCommand(online, std::cout, std::cerr);
    return 1;
}
