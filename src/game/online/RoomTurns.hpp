#pragma once
// The user's online matches as seen from outside a running game: which are unfinished and
// which have come to the user's turn, read once from the service, and whether that calls
// for an "It's your turn!" notice.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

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
    friend bool operator==(const RoomTurn&, const RoomTurn&) = default;
};

/// Reads the rooms listed under "users/" + `uid` + "/myRooms" and the seats of each; `done`
/// gets them on the database's thread, or none when the service could not be read.
void ReadRoomTurns(services::DocumentDatabase& database, const std::string& uid,
                   std::function<void(std::optional<std::vector<RoomTurn>>)> done);

/// What one look at the rooms decides.
struct TurnNotices {
    /// A room has come to the user's turn since the last notice about it.
    bool notify = false;
    /// Some match is unfinished: it may come to the user's turn later.
    bool unfinished = false;
    /// Room id -> a fingerprint of the snapshot of the turn the user has been told of.
    std::map<std::string, std::string> told;
};

/// Decides from `rooms` and the turns already told of (`told`, as returned last time).
TurnNotices DecideTurnNotices(const std::vector<RoomTurn>& rooms,
                              const std::map<std::string, std::string>& told);

}  // namespace game::online
