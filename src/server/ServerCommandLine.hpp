#pragma once
// quartet-server's command line: the serving options (each also from the config file given
// with --config and from a QUARTET_* environment variable; the command line wins) and the
// subcommands.
#include <CLI/CLI.hpp>

#include <string>

#include "server/Server.hpp"

namespace server {

/// How the process logs.
struct LogSettings {
    std::string level = "log";
    std::string file;             ///< empty: stderr only
    std::string format = "text";  ///< "text" or "json"
};

/// Adds every serving option to `app`, writing into `options` and `log`.
void AddServerOptions(CLI::App& app, ServerOptions& options, LogSettings& log);

/// Gives each option of `app` that has none the environment variable QUARTET_<NAME>
/// (--max-connections: QUARTET_MAX_CONNECTIONS).
void AddEnvironmentNames(CLI::App& app);

}  // namespace server
