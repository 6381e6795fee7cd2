// Reading rooms: the read-back with seats, the user's live room list, one room's listener.
#include <algorithm>
#include <memory>

#include "engine/Log.hpp"
#include "game/GameState.hpp"
#include "game/board/GameSetting.hpp"
#include "game/online/Rooms.hpp"
#include "game/online/RoomTurns.hpp"
#include "game/online/Seats.hpp"

namespace game::online {
namespace {

using quartet::GameSetting;
using services::DocumentSnapshot;

// One read-back in flight: the room and the seat reads still outstanding.
struct ReadBack {
    // Filled in by the seat callbacks, which share this object and keep it alive until the last
    // answer.
    RoomData room;
    // Counts documents, not seats: two for each seat asked for.
    int outstanding = 0;
    // Counts the seats whose "playData" was found; a missing "info" does not lower it.
    int seatsFound = 0;
    std::function<void(RoomData)> done;

    void SeatRead() {
        // Failed and missing documents count down too, so the result is given once, at the last
        // answer. With four seats that is the eighth.
        if (--outstanding > 0) return;
        // At least as many seats as players are needed: a two-player room read over all colours
        // passes with two found, while a four-player room with three is left out.
        if (seatsFound >= room.NumOfPlayers) return done(std::move(room));
        // A room whose seats were never all laid out, or were removed, cannot be played.
        engine::LogError("GetRoomData: room " + *room.roomId + " has " +
                         std::to_string(seatsFound) + " of " + std::to_string(room.NumOfPlayers) +
                         " seats; left out");
        done(RoomData{});
    }
};

std::vector<std::string> SeatsToRead(const quartet::GameState& game, const RoomData& room,
                                     bool needPlayData) {
    // Without a known own colour the opponents cannot be worked out, so all the seats are read.
    const auto& mine = game.gameSetting.thisUserColor;
    if (!needPlayData || !mine) return GameSetting::colors;
    const auto opponents = GameSetting::GetOpponents(*mine, room.NumOfPlayers);
    std::vector<std::string> seats;
    // Walks the full colour list rather than the opponents, so the seats come in the list's order
    // with the user's own among them.
    for (const auto& colour : GameSetting::colors)
        if (colour == *mine ||
            std::find(opponents.begin(), opponents.end(), colour) != opponents.end())
            seats.push_back(colour);
    return seats;
}

void ReadSeats(quartet::GameState& game, const std::shared_ptr<ReadBack>& read,
               const std::vector<std::string>& seats) {
    auto& database = *game.onlineController.database;
    const std::string room = "allPlayRooms/" + *read->room.roomId + "/";
    // Set to the full number before the first request, so that an early answer cannot bring the
    // count to zero while requests are still being made.
    read->outstanding = int(seats.size()) * 2;
    for (const auto& colour : seats) {
        database.Get(room + colour + "/info", [read, colour](auto result) {
            if (result.Ok() && result.value.Exists()) {
                engine::Log("GetRoomData: adding player info");
                read->room.playerInfos->insert_or_assign(
                    colour, PlayerInfo::FromDocument(result.value.data));
            }
            read->SeatRead();
        });
        database.Get(room + colour + "/playData", [read, colour](auto result) {
            engine::Log("GetRoomData: adding playData");
            if (result.Ok() && result.value.Exists()) {
                read->room.playerDatas->insert_or_assign(colour,
                                                         PlayData::FromDocument(result.value.data));
                ++read->seatsFound;
            }
            read->SeatRead();
        });
    }
}

std::int64_t TimeOf(const RoomData& room) {
    // A missing or unreadable time counts as 0, which puts the room ahead of those with a later
    // time.
    return protocol::TimestampMicros(room.Timestamp).value_or(0);
}

void SortByTimestamp(std::vector<RoomData>& rooms) {
    // Oldest first; the stable sort leaves rooms of equal time in the order they were added.
    std::stable_sort(rooms.begin(), rooms.end(),
                     [](const RoomData& a, const RoomData& b) { return TimeOf(a) < TimeOf(b); });
}

// One snapshot of the user's room entries: a read-back per active entry.
void ListRooms(quartet::GameState& game, const services::QuerySnapshot& snapshot,
               const std::function<void()>& CallBack) {
    auto& online = game.onlineController;
    const std::size_t entries = snapshot.documents.size();
    // Shared, because the read-backs may answer after this function has returned. Each snapshot
    // has its own count.
    auto received = std::make_shared<std::size_t>(0);
    auto complete = [&game, received, entries, CallBack] {
        // Entries that were skipped and rooms that came back empty count as well; otherwise one
        // lost room would keep the list from being reported.
        if (*received != entries) return;
        SortByTimestamp(game.onlineController.myPlayRooms);
        if (CallBack) CallBack();
    };
    for (const DocumentSnapshot& entry : snapshot.documents) {
        // An ended match needs no read-back, but it must be counted to reach the total.
        if (entry.ContainsField("LeaderBoard")) {
            ++*received;
            continue;
        }
        if (entry.ContainsField("Challenge")) {
            online.challenges.push_back(entry.id);
            // Listed among the matches: the user has seen the invitation.
            if (game.services.noticeRecord) game.services.noticeRecord->InvitationTold(entry.id);
        }
        GetRoomData(game, entry.id, false,
                    [&game, id = entry.id, received, complete](RoomData room) {
                        // Listed already (by an earlier snapshot, or a read-back of the
                        // list before this one): accounted for all the same.
                        ++*received;
                        // Checked when the answer arrives, not when the read is asked for: two
                        // snapshots in quick succession can both request the same room, and only
                        // the first answer may add it.
                        if (!room.IsEmpty() && !HasRoom(game, id))
                            game.onlineController.myPlayRooms.push_back(std::move(room));
                        complete();
                    });
    }
    // Covers a snapshot without active entries, for which no read-back will call complete: none at
    // all, or three ended ones giving 3 of 3.
    if (*received == entries && CallBack) CallBack();
}

}  // namespace

void GetRoomData(quartet::GameState& game, const std::string& roomId, bool needPlayData,
                 std::function<void(RoomData)> CallBack) {
    engine::Log("GetRoomData");
    auto& database = game.onlineController.database;
    if (!database) {
        engine::LogError("GetRoomData " + roomId + ": not connected");
        // Every failure here ends in the empty record, which ListRooms counts but does not list.
        return CallBack(RoomData{});
    }
    database->Get("allPlayRooms/" + roomId, [&game, roomId, needPlayData,
                                             CallBack = std::move(CallBack)](auto result) {
        if (!result.Ok()) {
            engine::LogError("GetRoomData " + roomId + " failed: " + result.error->message);
            return CallBack(RoomData{});
        }
        if (!result.value.Exists()) return CallBack(RoomData{});
        auto read = std::make_shared<ReadBack>();
        read->room = RoomData::FromDocument(result.value.data);
        // Taken from the id asked for: ReadSeats and SeatRead dereference it to build paths and
        // messages.
        read->room.roomId = roomId;
        // Both maps must exist before the seats are read, as the callbacks insert through them
        // without a check.
        read->room.playerInfos.emplace();
        read->room.playerDatas.emplace();
        read->done = CallBack;
        // Checked before the number reaches GetOpponents and the seat count: with 0 players, a
        // room without a single seat would pass as complete.
        if (read->room.NumOfPlayers < 2 || read->room.NumOfPlayers > 4) {
            engine::LogError("GetRoomData: room " + roomId + " has " +
                             std::to_string(read->room.NumOfPlayers) + " players; left out");
            return CallBack(RoomData{});
        }
        ReadSeats(game, read, SeatsToRead(game, read->room, needPlayData));
    });
}

bool HasRoom(const quartet::GameState& game, const std::string& roomId) {
    const auto& rooms = game.onlineController.myPlayRooms;
    // A listed room without an id matches nothing, since an empty optional never equals a string.
    return std::any_of(rooms.begin(), rooms.end(),
                       [&](const RoomData& room) { return room.roomId == roomId; });
}

RoomData GetWaitingRoom(const quartet::GameState& game) {
    // Only a random room keeps open seats: a friends room, the user's or an invitation from
    // someone else, seats every player when it is made.
    auto hasOpenSeat = [](const RoomData& room) {
        return room.playerInfos &&
               std::any_of(room.playerInfos->begin(), room.playerInfos->end(),
                           [](const auto& seat) { return IsOpenSeat(seat.second); });
    };
    for (const RoomData& room : game.onlineController.myPlayRooms) {
        // Both conditions must hold: a room with 2 of 4 users and an open seat is returned, one
        // with 4 of 4 is passed over, and so is one with 2 of 4 but no open seat.
        if (room.UserCount >= room.NumOfPlayers || !hasOpenSeat(room)) continue;
        engine::Log("Waiting room data found");
        return room;
    }
    return RoomData{};
}

void GetMyPlayRooms(quartet::GameState& game, const std::string& where,
                    std::function<void()> CallBack) {
    engine::Log("Getting my playroooms");
    auto& online = game.onlineController;
    // Starts from an empty list, because ListRooms only adds to it and would keep rooms from an
    // earlier listener.
    online.myPlayRooms = {};
    if (!online.database) {
        engine::LogError("GetMyPlayRooms: not connected");
        return;
    }
    // The registration is kept so that DestroyRoomListeners can stop it.
    online.roomListeners.push_back(online.database->ListenCollection(
        where, [&game, CallBack = std::move(CallBack)](services::QuerySnapshot snapshot) {
            ListRooms(game, snapshot, CallBack);
        }));
}

services::ListenerRegistration ListenForRoomUpdates(quartet::GameState& game,
                                                    const std::string& where,
                                                    std::function<void(RoomData)> CallBack) {
    auto& database = game.onlineController.database;
    if (!database) {
        engine::LogError("ListenForRoomUpdates " + where + ": not connected");
        return {};
    }
    return database->ListenDocument(where, [CallBack = std::move(CallBack)](DocumentSnapshot doc) {
        // Maps the room document alone: unlike GetRoomData, this neither reads the seats nor sets
        // the room id from the path.
        CallBack(doc.Exists() ? RoomData::FromDocument(doc.data) : RoomData{});
    });
}

void DestroyRoomListeners(quartet::GameState& game) {
    for (const auto& listener : game.onlineController.roomListeners) listener.Stop();
}

}  // namespace game::online
