#pragma once
// The user's online matches as seen from outside a running game: which are unfinished,
// which have come to the user's turn and which are invitations, read once from the service,
// and whether that calls for an "It's your turn!" or a "New challenge" notice.
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "rules/GameData.hpp"
#include "services/DocumentDatabase.hpp"

namespace game::online {

/// One of the user's rooms as read.
struct RoomTurn {
    std::string roomId;
    /// Over, gone, or ended for this user.
    bool finished = false;
    /// A turn has passed and the room's snapshot gives the turn to the user's colour.
    bool usersTurn = false;
    /// The room's snapshot text: a new one means a new turn.
    std::string snapshot;
    /// The user's entry still carries "Challenge": an invitation not yet taken up.
    bool invited = false;
    friend bool operator==(const RoomTurn&, const RoomTurn&) = default;
};

/// A short stable name of the turn a snapshot records, the same whichever player's device
/// wrote it (the writer's own colour left out); a text that is no snapshot is named as is.
std::string TurnFingerprint(const std::string& snapshot);
/// The same name for a snapshot this device holds.
std::string TurnFingerprint(quartet::GameData snapshot);

/// What the user has been told of.
struct Told {
    /// Room id -> fingerprint of the turn told of.
    std::map<std::string, std::string> turns;
    /// Rooms whose invitation was told of.
    std::set<std::string> invitations;
    friend bool operator==(const Told&, const Told&) = default;
};

/// Remembers what the running game has told the user of (by a notice, or on the screen),
/// so that a check made once it has closed does not tell it again.
class NoticeRecord {
  public:
    virtual ~NoticeRecord() = default;
    /// The room came to the user's turn (`fingerprint`, as TurnFingerprint names it).
    virtual void TurnTold(const std::string& roomId, const std::string& fingerprint) = 0;
    /// The user has learnt of the invitation to the room.
    virtual void InvitationTold(const std::string& roomId) = 0;
};

/// Reads the rooms listed under "users/" + `uid` + "/myRooms" and the seats of each; `done`
/// gets them on the database's thread, or none when the service could not be read.
void ReadRoomTurns(services::DocumentDatabase& database, const std::string& uid,
                   std::function<void(std::optional<std::vector<RoomTurn>>)> done);

/// What one look at the rooms decides.
struct TurnNotices {
    /// A room has come to the user's turn since the last notice about it.
    bool notify = false;
    /// An invitation has come that the user has not been told of.
    bool invitation = false;
    /// Some match is unfinished (or invites the user): it may come to the user's turn later.
    bool unfinished = false;
    /// What the user has been told of, for the rooms still at their turn or inviting them.
    Told told;
};

/// Decides from `rooms` and what was already told of (`told`, as returned last time).
TurnNotices DecideTurnNotices(const std::vector<RoomTurn>& rooms, const Told& told);

}  // namespace game::online
