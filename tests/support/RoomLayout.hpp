#pragma once
// A room laid out by hand, as its creator would write it but with any seats (open ones, a
// social id, a chosen room id), for tests that need a room the game would not make.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "game/online/records/ChatData.hpp"
#include "game/online/records/PlayData.hpp"
#include "game/online/records/PlayerInfo.hpp"
#include "game/online/records/RoomData.hpp"
#include "services/DocumentDatabase.hpp"

namespace testsupport {

/// A seat of the room: its colour and who sits there ("" uid: an open seat).
struct Seat {
    std::string color;
    std::string uid;
    std::string name;
    /// The social id of a player who signed in with the social network; "" for none.
    std::string facebookId = "";
};

/// A room and its seats.
struct Room {
    std::string id;
    std::vector<Seat> seats;
};

inline protocol::Mutation SetOf(const std::string& path, protocol::Value fields) {
    return protocol::Mutation{protocol::MutationKind::Set, *protocol::Path::Parse(path),
                              std::move(fields), std::nullopt};
}

/// Writes the room document, then each seat's "info", "playData" and "chatData" in one
/// commit; `done` gets the first failure, or none.
inline void LayOut(services::DocumentDatabase& database, const Room& room,
                   std::function<void(services::Status)> done) {
    game::online::RoomData data;
    data.GameData = "{}";
    data.NumOfPlayers = std::int32_t(room.seats.size());
    data.UserCount = 1;
    data.Timestamp = protocol::ServerTimestamp();
    std::vector<protocol::Mutation> seats;
    for (const Seat& s : room.seats) {
        const std::string seat = "allPlayRooms/" + room.id + "/" + s.color + "/";
        std::optional<std::string> facebookId;
        if (!s.facebookId.empty()) facebookId = s.facebookId;
        seats.push_back(
            SetOf(seat + "info",
                  game::online::PlayerInfo{s.color, s.uid, facebookId, s.name}.ToDocument()));
        seats.push_back(SetOf(seat + "playData", game::online::PlayData{std::vector<std::int32_t>{},
                                                                        std::vector<std::string>{}}
                                                     .ToDocument()));
        seats.push_back(SetOf(seat + "chatData", game::online::ChatData{""}.ToDocument()));
    }
    // The room first: its creation makes the writer the owner who may lay out the seats.
    database.Set("allPlayRooms/" + room.id, data.ToDocument(),
                 [&database, seats = std::move(seats),
                  done = std::move(done)](services::Status status) mutable {
                     if (status) return done(status);
                     database.Commit(std::move(seats), std::move(done));
                 });
}

}  // namespace testsupport
