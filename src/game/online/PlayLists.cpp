/*
 * Keeps a side's delivered entries apart from those applied to this board, and sends this user's
 * lists to the room. A delivery replaces the last one whole, unless an empty document follows one
 * with entries. Writes report through PlayWriteEnd whether to try again or give up; repeating them
 * is left to the caller.
 */
#include "game/online/PlayLists.hpp"

#include <algorithm>

#include "engine/Log.hpp"
#include "game/GameState.hpp"
#include "game/online/Utils.hpp"
#include "protocol/Error.hpp"

namespace game::online {

PlayData& AppliedPlay(quartet::GameState& game, const std::string& colour) {
    auto& datas = game.currentRoomData.playerDatas;
    if (!datas) datas.emplace();
    // A missing entry is created empty, so even a read through this function adds the colour to
    // the room's data.
    return (*datas)[colour];
}

bool KeepsDelivered(const std::string& colour, bool deliveredBefore, const PlayData& delivery) {
    if (!delivery.IsEmpty() || !deliveredBefore) return false;
    engine::Log("play document of " + colour + " is gone; keeping its entries");
    return true;
}

bool TakeDeliveredPlay(quartet::GameState& game, const std::string& colour, PlayData& current,
                       PlayData delivered) {
    if (KeepsDelivered(colour, !current.IsEmpty(), delivered)) return false;
    // In a new match every entry of the document is replayed from the first.
    if (game.gameSetting.newGame && current.IsEmpty()) {
        // Only the first delivery clears the applied lists. Clearing on later ones would replay
        // from entry 0; as it is, 2 applied throws and a delivery of 3 leave just index 2 to play.
        PlayData& applied = AppliedPlay(game, colour);
        applied.DiceVals.emplace();
        applied.PieceVals.emplace();
    }
    current = std::move(delivered);
    return true;
}

std::optional<double> RetryDelay(const services::Error& error) {
    namespace codes = protocol::codes;
    // Lost with the connection, or sent before its sign-in was resumed: both recover.
    if (error.code == codes::kUnavailable || error.code == codes::kUnauthenticated) return 1.0;
    // The wait is in seconds and at least 1: 2500 ms gives 2.5, while 200 ms gives 1.0.
    if (error.code == codes::kRateLimited) return std::max(1.0, double(error.retryAfterMs) / 1000);
    return std::nullopt;
}

void WritePlayList(quartet::GameState& game, const std::string& colour, const std::string& field,
                   protocol::Value list, std::function<void(const PlayWriteEnd&)> done) {
    auto& database = game.onlineController.database;
    if (!database) return;
    const std::string path =
        Utils::SeatPath(game.currentRoomData.roomId.value_or(""), colour, "playData");
    database->Update(path, {{field, std::move(list)}},
                     [field, done = std::move(done)](services::Status status) {
                         PlayWriteEnd end;
                         if (status) end.retryIn = RetryDelay(*status);
                         // Success leaves retryIn empty and refused false; a failure sets exactly
                         // one of them.
                         end.refused = status && !end.retryIn;
                         if (end.retryIn)
                             engine::LogError("writing " + field + " failed: " + status->message);
                         if (end.refused)
                             engine::LogError("writing " + field + " refused: " + status->message);
                         if (done) done(end);
                     });
}

}  // namespace game::online
