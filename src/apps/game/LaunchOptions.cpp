/*
 * Turns the command line into LaunchOptions in two stages. CLI11 first checks each option's own
 * values and the simple ties between options, declared with needs and excludes; then a
 * hand-written check covers the rules that depend on the value of --play. Either stage can end the
 * run by setting exitCode and returning nothing; on success exitCode is left untouched.
 */
#include "LaunchOptions.hpp"

#include <CLI/CLI.hpp>

#include "base/CommandLine.hpp"
#include "services/ServiceUrl.hpp"

namespace quartet::app {

std::optional<LaunchOptions> ParseLaunchOptions(int argc, char** argv, int& exitCode) {
    LaunchOptions o;
    CLI::App cli{"Quartet: a race board game for two to four players"};
    // The pointers kept from add_option exist only to tie options together below, so an option
    // must be declared before another one names it.
    auto* play = cli.add_option("--play", o.play,
                                "Start a new match at once: computer or local; random or "
                                "friends once signed in (see --sign-in)")
                     ->check(CLI::IsMember({"computer", "local", "random", "friends"}));
    // The default of 2 in LaunchOptions holds when this is not given; giving it without --play is
    // an error.
    auto* players = cli.add_option("--players", o.players, "Number of sides of that match (2 to 4)")
                        ->check(CLI::Range(2, 4))
                        ->needs(play);
    // The delimiter splits one argument, so "ann,bob" gives two handles. --players is excluded
    // because the size of a friends match follows from the number of friends.
    cli.add_option("--invite", o.invite,
                   "With --play friends: the handles of the friends to invite "
                   "(one to three; a handle names one account, a name may be anyone's)")
        ->delimiter(',')
        ->needs(play)
        ->excludes(players);
    cli.add_flag("--open-challenge", o.openChallenge,
                 "Open the first invitation card (\"New Challenge\") once it shows");
    // Cannot be combined with --play, since a match started from the home screen would compete
    // with the window.
    cli.add_flag("--open-friends", o.openFriends,
                 "Open the friends window once signed in (its first search lists the players)")
        ->excludes(play);
    cli.add_option("--colour", o.colour, "Your colour against the computer")
        ->check(CLI::IsMember({"red", "green", "yellow", "blue"}))
        ->needs(play);
    cli.add_flag("--autoplay", o.autoplay, "The computer also plays this device's sides");
    auto* shot = cli.add_option("--screenshot", o.screenshot, "Save a PNG of the window and exit");
    auto* after = cli.add_option("--after", o.after, "Game seconds before the screenshot")
                      ->check(CLI::NonNegativeNumber);
    // The two options need each other, so giving either one alone is refused: a picture must have
    // its moment, and a moment its picture.
    shot->needs(after);
    after->needs(shot);
    cli.add_flag("--fast", o.fast, "Run the clock as fast as the machine allows");
    cli.add_flag("--frame-stats", o.frameStats, "Print frame-time percentiles at exit");
    cli.add_option("--seed", o.seed, "Seed of the dice (default: from the clock)");
    cli.add_flag("--headless", o.headless, "Draw without a window");
    cli.add_flag("--deliver-notifications", o.deliverNotifications,
                 "Show the reminders that are due on the desktop and, while the game is not "
                 "running, whether an online match has come to your turn or a friend has "
                 "invited you, then exit");
    cli.add_option("--open", o.open,
                   "Open a window at once (on the home screen unless --play): add-side, rules, "
                   "statistics or settings")
        ->check(CLI::IsMember({"add-side", "rules", "statistics", "settings"}));
    cli.add_option("--server", o.server,
                   "The document service: ws://HOST[:PORT] or wss://HOST[:PORT] (default: the "
                   "stored setting \"server\", else ws://127.0.0.1:8780)")
        ->check([](const std::string& url) {
            // A CLI11 check reports success with an empty string and failure with the message to
            // show, so the parser's own error text reaches the user.
            std::string error;
            return services::ParseServiceUrl(url, error) ? std::string() : error;
        });
    cli.add_option("--ca-file", o.caFile,
                   "PEM certificates to trust for a wss:// server (a self-signed LAN server's) "
                   "instead of the system's store")
        ->check(CLI::ExistingFile);
    cli.add_option("--sign-in", o.signIn,
                   "Sign in without taps: anonymous, or social:HANDLE with the password in "
                   "$QUARTET_PASSWORD (a new handle signs up)")
        ->check([](const std::string& how) {
            // The rfind from position 0 is a prefix test, and "social:" is 7 characters long:
            // "social:ann" passes with its 10, while a bare "social:" has no handle and is
            // refused.
            if (how == "anonymous" || (how.rfind("social:", 0) == 0 && how.size() > 7))
                return std::string();
            return std::string("expected anonymous or social:HANDLE");
        });
    cli.add_flag("--verbose", o.verbose,
                 "Show every log line on the terminal, not only errors (quartet.log keeps all)");
    cli.add_flag("--debug-log", o.debugLog,
                 "Also log debug lines (the text of every saved match snapshot)");
    cli.footer(
        "Settings, saved matches and quartet.log live in $QUARTET_HOME, else\n"
        "$XDG_DATA_HOME/quartet, else ~/.local/share/quartet. One copy of the game runs per\n"
        "data directory: a second one says so and exits with status 3.");
    base::AddVersionFlag(cli, "quartet");
    // A status here means that the run ends now with that code, before the rules below are looked
    // at.
    if (auto status = base::ParseCommandLine(cli, argc, argv)) {
        exitCode = *status;
        return std::nullopt;
    }
    // The first test refuses when exactly one side holds: "friends" without handles gives true !=
    // false, and "random" with a handle gives false != true. An absent --play compares unequal to
    // every mode. Three friends is the limit because the user takes the fourth side. The first
    // rule broken is the only one reported.
    const char* refused = (o.play == "friends") != !o.invite.empty()
                              ? "--play friends takes --invite HANDLE[,HANDLE], and only it does"
                          : o.invite.size() > 3 ? "--invite takes at most three friends"
                          : o.colour && o.play != "computer"
                              ? "--colour only applies to --play computer"
                              : nullptr;
    // These refusals go to standard error and end with status 2.
    if (refused) {
        std::fprintf(stderr, "%s\n", refused);
        exitCode = 2;
        return std::nullopt;
    }
    return o;
}

}  // namespace quartet::app
