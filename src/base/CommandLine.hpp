#pragma once
// The parts every program's command line shares: --version, and exit status 2 for a usage
// error (what shells and scripts expect), 0 after --help or --version.
#include <CLI/CLI.hpp>

#include <optional>

#include "base/Version.hpp"

namespace base {

/// Adds --version, which prints the program's name and version.
inline void AddVersionFlag(CLI::App& app, const std::string& program) {
    app.set_version_flag("--version", program + " " + Version());
}

/// The exit status for a parse that ended the program: 0 after --help or --version, 2 for a
/// usage error. Prints what CLI11 says (help on stdout, the error on stderr).
inline int ExitStatusOf(const CLI::App& app, const CLI::ParseError& error) {
    return app.exit(error) == 0 ? 0 : 2;
}

/// Parses `argv`; none to go on, else the status to exit with.
inline std::optional<int> ParseCommandLine(CLI::App& app, int argc, char** argv) {
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return ExitStatusOf(app, e);
    }
    return std::nullopt;
}

}  // namespace base
