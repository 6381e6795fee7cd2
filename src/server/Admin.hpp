#pragma once
// What an operator does to users and rooms on the server's database (quartet-server admin):
// find users, reset a password, ban and unban, revoke every session, list rooms in play.
// Revocations and bans also end the user's live connections on every server that hears
// the change (all servers sharing a PostgreSQL database).
#include <string>
#include <vector>

#include "server/PasswordHasher.hpp"
#include "server/Store.hpp"

namespace server {

/// One account as the operator sees it.
struct UserRecord {
    std::string uid, handle, name, socialId;
    bool banned = false;
};

/// One room in play.
struct RoomInPlay {
    std::string id;
    std::int64_t players = 0, seated = 0;
};

/// Operator actions on one store.
class Admin {
  public:
    Admin(Store& store, int scryptLogN);
    /// Accounts whose handle is `text` or whose display name is `text` (ignoring case), and
    /// the user `text` names when it is a user id.
    std::vector<UserRecord> Find(const std::string& text);
    /// Sets the password of `handle` and revokes every session of its user; throws for an
    /// unknown handle or a password the sign-up would refuse.
    void ResetPassword(const std::string& handle, const std::string& password);
    /// Refuses `uid` every sign-in from now on and ends its sessions.
    void Ban(const std::string& uid, const std::string& reason);
    /// Lets `uid` sign in again; false when it was not banned.
    bool Unban(const std::string& uid);
    /// Revokes every token issued to `uid` so far and ends its live connections.
    void RevokeSessions(const std::string& uid);
    /// The rooms whose match is under way.
    std::vector<RoomInPlay> RoomsInPlay();

  private:
    void Commit(std::vector<protocol::Mutation> batch);
    protocol::Mutation EndSessions(const std::string& uid) const;
    UserRecord RecordOf(const protocol::Value& account);

    Store& store_;
    PasswordHasher hasher_;
};

}  // namespace server
