#pragma once
// The play lists of an online match as every device keeps them, shared by the match scene
// and the headless devices: the entries of each side applied to this device's board, the
// delivered play document of a remote side, and this user's writes of their own lists.
#include <functional>
#include <optional>
#include <string>

#include "game/online/records/PlayData.hpp"
#include "protocol/Value.hpp"
#include "services/Types.hpp"

namespace quartet {
class GameState;
}

namespace game::online {

/// The room's copy of the play lists of `colour`: for a remote side, what has been applied.
PlayData& AppliedPlay(quartet::GameState& game, const std::string& colour);
/// Whether `delivery`, the play document of the remote side `colour`, leaves what was
/// delivered before (`deliveredBefore`) in place (logged). Entries are never taken back, so
/// a document that has gone (the room deleted at the match's end, say) keeps what it
/// delivered: the entries not yet applied still replay.
bool KeepsDelivered(const std::string& colour, bool deliveredBefore, const PlayData& delivery);
/// A delivery of the play document of the remote side `colour` into `current`, the last one
/// kept unless KeepsDelivered; whether it was taken.
bool TakeDeliveredPlay(quartet::GameState& game, const std::string& colour, PlayData& current,
                       PlayData delivered);
/// How long to wait before writing a play list again after `error`; none when writing again
/// cannot help (the refusal is the service's last word).
std::optional<double> RetryDelay(const services::Error& error);

/// What became of a write of a play list.
struct PlayWriteEnd {
    /// The write can still get through: make it again after this many seconds.
    std::optional<double> retryIn;
    /// Refused for good: the others never see its entries.
    bool refused = false;
};

/// Writes the whole `list` of `field` ("DiceVals" or "PieceVals") to the play document of
/// `colour` in the room of the current match; `done` gets how it ended (a failure logged).
/// The others wait for the entry, so a write that can still get through is made again by
/// the caller, with the whole list, so that a later write that got through loses nothing.
void WritePlayList(quartet::GameState& game, const std::string& colour, const std::string& field,
                   protocol::Value list, std::function<void(const PlayWriteEnd&)> done);

}  // namespace game::online
