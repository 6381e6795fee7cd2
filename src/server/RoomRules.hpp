#pragma once
// The rules of rooms, seats and invitations for one commit, decided over the state the
// commit writes over. The service remembers each room's creator, players, invited users
// and the seat documents laid out in a record beside the room ("_roomOwners/<roomId>").
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "protocol/Error.hpp"
#include "protocol/Mutation.hpp"
#include "server/Store.hpp"

namespace server {

/// Room writes of one commit by one user.
class RoomRules {
  public:
    RoomRules(std::string uid, const DocumentReader& read);
    /// None when every room, seat and invitation write of `batch` is allowed.
    std::optional<protocol::Error> Check(const std::vector<protocol::Mutation>& batch);
    /// Writes of the room records the commit changes (conditional on their versions).
    std::vector<protocol::Mutation> RecordWrites() const;

    /// The collection of the room records.
    static constexpr const char* kRecords = "_roomOwners";
    /// The record of a room's creator, players and invited users.
    static protocol::Path RecordPath(const std::string& roomId);
    /// The paths Check may read for a write of `path` by `uid`, besides `path` itself.
    static std::vector<protocol::Path> ReadsFor(const std::string& uid, const protocol::Path& path);
    /// True when the room record `record` names `uid` as its creator or one of its players.
    static bool IsPlayerOf(const std::string& uid,
                           const std::optional<protocol::DocumentEntry>& record);
    /// True for a room, seat or another user's room entry: what Check decides.
    static bool Decides(const std::string& uid, const protocol::Path& path);

  private:
    // What the rules know of one room while they walk the commit.
    struct Room {
        std::optional<protocol::Value> record;
        std::int64_t recordVersion = 0;
        bool recordChanged = false;
        std::optional<protocol::DocumentEntry> doc;
        std::optional<std::int64_t> countFrom;  ///< the UserCount the commit's count step raises
        std::vector<std::string> claimed;       ///< colours the commit's seat claim takes
    };
    Room& View(const std::string& roomId);
    bool IsPlayer(const Room& room) const;
    void AddTo(Room& room, const char* list, const std::string& entry);
    bool IsCountStep(const Room& room, const protocol::Mutation& m) const;
    std::optional<protocol::Error> CheckRoom(Room& room, const protocol::Mutation& m);
    std::optional<protocol::Error> CheckSeat(Room& room, const protocol::Mutation& m);
    std::optional<protocol::Error> CheckClaim(Room& room, const protocol::Mutation& m,
                                              const std::string& colour);
    std::optional<protocol::Error> CheckInvitation(Room& room, const protocol::Mutation& m);

    std::string uid_;
    const DocumentReader& read_;
    std::map<std::string, Room> rooms_;
};

}  // namespace server
