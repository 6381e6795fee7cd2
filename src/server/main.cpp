// quartet-server: the document service for online matches, and the commands that look
// after its database.
#include <CLI/CLI.hpp>

#include <iostream>

#include "base/CommandLine.hpp"
#include "base/Log.hpp"
#include "server/AdminCommand.hpp"
#include "server/Server.hpp"
#include "server/ServerCommandLine.hpp"
#include "server/StoreCopy.hpp"

namespace {

// Unrecognised values do not fail here: a level other than "off" or "error" means Log, and a
// format other than "json" means text.
void SetUpLog(const server::LogSettings& log) {
    base::Logger::SetStderrLevel(log.level == "off"     ? base::LogLevel::Off
                                 : log.level == "error" ? base::LogLevel::Error
                                                        : base::LogLevel::Log);
    base::Logger::SetFormat(log.format == "json" ? base::LogFormat::Json : base::LogFormat::Text);
    // Rolled by logrotate, which sends SIGHUP, not by size.
    if (!log.file.empty()) base::Logger::OpenFile(log.file, 0);
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Quartet document service"};
    base::AddVersionFlag(app, "quartet-server");
    app.set_config("--config", "", "read options from this file (one NAME = VALUE a line)");
    server::ServerOptions options;
    server::LogSettings log;
    server::AddServerOptions(app, options, log);
    server::AddEnvironmentNames(app);
    // At most one subcommand; with none, the program runs the server. Fallthrough lets the
    // server's own options also stand after a subcommand's name.
    app.require_subcommand(0, 1);
    app.fallthrough();

    // The parser keeps references to these variables and fills them during the parse, so they must
    // be declared outside any inner scope.
    std::filesystem::path backupTo;
    auto* backup = app.add_subcommand(
        "backup", "Copy the SQLite database to DEST, safely while the server runs");
    backup->add_option("DEST", backupTo, "the new file")->required();
    std::string from, to;
    auto* migrate = app.add_subcommand(
        "migrate", "Copy every document with its version into an empty database");
    migrate->add_option("--from", from, "the database to read (sqlite:PATH or postgresql://...)")
        ->required();
    migrate->add_option("--to", to, "the empty database to fill")->required();

    server::AdminRequest adminRequest;
    auto* admin = server::AddAdminCommands(app, adminRequest);

    // A returned status ends the program before anything is opened. The log is set up afterwards
    // because its settings come from this parse.
    if (auto status = base::ParseCommandLine(app, argc, argv)) return *status;
    SetUpLog(log);
    try {
        if (*backup) {
            // Resolves the database as the admin commands do, from the server's options with
            // defaults filled in; `migrate` uses only its own two URLs.
            auto url = server::WithDefaultFiles(options).db;
            server::BackUp(url, backupTo);
            std::cout << "backed up " << url << " to " << backupTo.string() << std::endl;
            return 0;
        }
        if (*admin)
            return server::RunAdmin(adminRequest, server::WithDefaultFiles(options).db,
                                    options.scryptCost);
        if (*migrate) {
            auto copied = server::Migrate(from, to);
            std::cout << "copied " << copied << " documents" << std::endl;
            return 0;
        }
        // Reached only without a subcommand, since each branch above returns.
        server::Server server(options);
        server.Run();
    } catch (const std::exception& e) {
        // Failures of the commands and of the server end here, as one log line and exit status 1.
        base::LogError(std::string("quartet-server: ") + e.what());
        return 1;
    }
    return 0;
}
