#pragma once
// `quartet-server admin ...`: the operator's subcommands on the configured database.
#include <CLI/CLI.hpp>

#include <string>

namespace server {

/// What the admin subcommands were asked to do.
struct AdminRequest {
    CLI::App* find = nullptr;
    CLI::App* resetPassword = nullptr;
    CLI::App* ban = nullptr;
    CLI::App* unban = nullptr;
    CLI::App* revoke = nullptr;
    CLI::App* rooms = nullptr;
    std::string text, handle, uid, reason;
};

/// Adds "admin" and its subcommands to `app`; returns the "admin" subcommand.
CLI::App* AddAdminCommands(CLI::App& app, AdminRequest& request);

/// Runs the chosen subcommand on database `url`, printing the answer; the exit status.
int RunAdmin(const AdminRequest& request, const std::string& url, int scryptLogN);

}  // namespace server
