#pragma once
// The command line of the game program.
#include <optional>
#include <string>
#include <vector>

namespace quartet::app {

struct LaunchOptions {
    /// "computer" or "local": start straight into a new match of that mode; "random" or
    /// "friends": start that online match from the home screen once signed in.
    std::optional<std::string> play;
    /// The handles of the friends a friends match invites (one to three).
    std::vector<std::string> invite;
    /// Open the first invitation card ("New Challenge") once the home screen shows it.
    bool openChallenge = false;
    /// Open the friends window once the home screen shows with somebody signed in.
    bool openFriends = false;
    int players = 2;
    /// The user's colour against the computer.
    std::optional<std::string> colour;
    /// The computer player also drives this device's sides.
    bool autoplay = false;
    /// Save the window's picture here after `after` seconds of game time, then exit.
    std::optional<std::string> screenshot;
    double after = 0;
    /// Run the clock as fast as the machine allows.
    bool fast = false;
    /// Print the frame-time percentiles at exit.
    bool frameStats = false;
    /// Seed of the dice; none: from the clock.
    std::optional<unsigned long long> seed;
    /// Show the notifications that are due and the turns that came while the game was not
    /// running, then exit (what the reminder and turn timers run).
    bool deliverNotifications = false;
    /// Draw into memory even when a display is there.
    bool headless = false;
    /// The document service's address; none: the stored setting, else the default.
    std::optional<std::string> server;
    /// PEM certificates to trust for a wss:// server instead of the system's store.
    std::string caFile;
    /// "anonymous" or "social:HANDLE": sign in without taps.
    std::optional<std::string> signIn;
    /// A window to open on the first screen: add-side, rules, statistics or settings.
    std::optional<std::string> open;
    /// Diagnostics on the terminal too, not only errors.
    bool verbose = false;
    /// Debug lines (every saved snapshot) in the log as well.
    bool debugLog = false;
};

/// Parses the command line; none when the program should exit with `exitCode`.
std::optional<LaunchOptions> ParseLaunchOptions(int argc, char** argv, int& exitCode);

}  // namespace quartet::app
