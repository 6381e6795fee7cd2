/*
 * Turns command-line arguments into calls on Admin and prints the outcome. AddAdminCommands has to
 * run first: it binds the options to the fields of an AdminRequest, which the parser fills in.
 * RunAdmin then takes the lock, opens the store and lets Run pick the subcommand that was parsed.
 * Results go to standard output and misses to standard error with exit status 1, while exceptions
 * from Admin pass through to the caller.
 */
#include "server/AdminCommand.hpp"

#include <unistd.h>

#include <iostream>

#include "server/Admin.hpp"
#include "server/FileLock.hpp"
#include "server/TokenSigner.hpp"

namespace server {
namespace {

// The new password: the first line of standard input when it is not a terminal, else a
// random one, printed.
std::string NewPassword() {
    // Reading from a pipe keeps the password out of the command line, where other processes could
    // see it. Without any input the line is empty and goes through the same check in
    // ResetPassword.
    if (!isatty(STDIN_FILENO)) {
        std::string line;
        std::getline(std::cin, line);
        return line;
    }
    // Eight random bytes, so 16 hex digits. It is printed before the reset is tried and counts
    // only if the success line follows.
    std::string password = RandomHex(8);
    std::cout << "new password: " << password << std::endl;
    return password;
}

// One user per line with tab-separated columns; "-" fills an empty one, so the columns stay in
// place for scripts.
int Find(Admin& admin, const std::string& text) {
    auto users = admin.Find(text);
    for (const auto& u : users)
        std::cout << u.uid << "\t" << (u.handle.empty() ? "-" : u.handle) << "\t"
                  << (u.name.empty() ? "-" : u.name) << "\t"
                  << (u.socialId.empty() ? "-" : u.socialId) << "\t" << (u.banned ? "banned" : "-")
                  << "\n";
    if (users.empty()) std::cerr << "no user matches " << text << "\n";
    return users.empty() ? 1 : 0;
}

// A CLI::App converts to true once it was parsed, and exactly one subcommand is required, so one
// branch applies. The pointers are null until AddAdminCommands has set them.
int Run(Admin& admin, const AdminRequest& r) {
    if (*r.find) return Find(admin, r.text);
    if (*r.resetPassword) {
        admin.ResetPassword(r.handle, NewPassword());
        std::cout << "reset the password of " << r.handle << "; its sessions are revoked\n";
    } else if (*r.ban) {
        admin.Ban(r.uid, r.reason);
        std::cout << "banned " << r.uid << "\n";
    } else if (*r.unban) {
        if (!admin.Unban(r.uid)) {
            std::cerr << r.uid << " is not banned\n";
            return 1;
        }
        std::cout << "unbanned " << r.uid << "\n";
    } else if (*r.revoke) {
        admin.RevokeSessions(r.uid);
        std::cout << "revoked every session of " << r.uid << "\n";
    } else if (*r.rooms) {
        for (const auto& room : admin.RoomsInPlay())
            std::cout << room.id << "\t" << room.seated << "/" << room.players << "\n";
    }
    return 0;
}

}  // namespace

// The parser keeps references to the fields of `r` and `r` keeps pointers to subcommands owned by
// `app`, so both must outlive parsing and the run.
CLI::App* AddAdminCommands(CLI::App& app, AdminRequest& r) {
    auto* admin = app.add_subcommand(
        "admin",
        "Look after users and rooms on the configured database (a SQLite file only "
        "while no server uses it)");
    admin->require_subcommand(1);
    r.find = admin->add_subcommand("find", "Users by handle, display name or user id");
    r.find->add_option("TEXT", r.text, "a handle, a display name or a user id")->required();
    r.resetPassword = admin->add_subcommand(
        "reset-password",
        "Set a password (the first line of stdin, else a random one, printed) "
        "and revoke the user's sessions");
    r.resetPassword->add_option("HANDLE", r.handle, "the account's handle")->required();
    r.ban = admin->add_subcommand("ban", "Refuse a user every sign-in and end its connections");
    r.ban->add_option("UID", r.uid, "the user id (see find)")->required();
    r.ban->add_option("--reason", r.reason, "kept with the ban");
    r.unban = admin->add_subcommand("unban", "Let a banned user sign in again");
    r.unban->add_option("UID", r.uid, "the user id")->required();
    r.revoke = admin->add_subcommand("revoke",
                                     "Revoke every session of a user and end its live connections");
    r.revoke->add_option("UID", r.uid, "the user id")->required();
    r.rooms = admin->add_subcommand("rooms", "List the rooms in play: id, seated/players");
    return admin;
}

int RunAdmin(const AdminRequest& request, const std::string& url, int scryptLogN) {
    // A SQLite file a server uses is refused: that server would not hear these writes.
    auto lock = LockSqliteFile(url);
    auto store = OpenStore(url);
    Admin admin(*store, scryptLogN);
    int status = Run(admin, request);
    store->Close();
    return status;
}

}  // namespace server
