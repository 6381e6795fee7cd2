// A random join. The seat of the k-th joiner, the count k + 1 and the joiner's room entry are
// written in one commit conditional on the room's version as read: of two devices racing for
// one seat exactly one wins; the other reads the room again and tries its next seat, the next
// room, or creates one.
// A seat that holds somebody (an invited friend) is never taken, so friends rooms are passed,
// and neither is a room of the user's own entries, listed or not yet: the service refuses
// a player a second seat, and that refusal is no race to try again.
#include <memory>
#include <set>

#include "engine/Log.hpp"
#include "game/GameState.hpp"
#include "game/online/Rooms.hpp"
#include "game/online/Seats.hpp"
#include "game/online/WriteBatch.hpp"
#include "game/online/records/OnlineController.hpp"

namespace game::online {
namespace {

using protocol::MutationKind;
using protocol::Value;
using services::DocumentSnapshot;

// How often one room is tried again after losing a race for it.
constexpr int kRetriesPerRoom = 8;
// How often an unchanged room is read again before it counts as refusing the join.
constexpr int kStaleReads = 200;

// A room that may be joined, as last read.
struct Candidate {
    std::string roomId;
    RoomData room;
    std::int64_t version = 0;
};

// One JoinRoom in progress.
struct Join {
    quartet::GameState& game;
    int numOfPlayers;
    RoomReady done;
    std::set<std::string> ownRooms;  // the user's room entries
    std::vector<Candidate> candidates;
    std::size_t next = 0;
    int retries = 0;
};
using JoinPtr = std::shared_ptr<Join>;

void TryNextRoom(const JoinPtr& join);
void TryRoom(const JoinPtr& join);

bool Joinable(const Join& join, const RoomData& room, const std::string& roomId) {
    return room.NumOfPlayers == join.numOfPlayers && room.UserCount >= 1 &&
           room.UserCount < room.NumOfPlayers && room.State != RoomData::OVER &&
           !join.ownRooms.contains(roomId) && !HasRoom(join.game, roomId);
}

std::optional<Candidate> CandidateOf(const Join& join, const DocumentSnapshot& doc) {
    if (!doc.Exists()) return std::nullopt;
    Candidate c{doc.id, RoomData::FromDocument(doc.data), doc.version};
    c.room.roomId = doc.id;
    if (!Joinable(join, c.room, doc.id)) return std::nullopt;
    return c;
}

void Skip(const JoinPtr& join, const std::string& why) {
    engine::Log("Join room: " + join->candidates[join->next].roomId + " " + why);
    ++join->next;
    join->retries = 0;
    TryNextRoom(join);
}

void Joined(const JoinPtr& join, const std::string& roomId, const std::string& colour) {
    engine::Log("Updated userCount");
    auto& game = join->game;
    game.gameSetting.thisUserColor = colour;
    GetRoomData(game, roomId, true, [join](RoomData room) {
        if (room.IsEmpty()) {
            engine::LogError("Join room: the joined room cannot be read back");
            return join->done(false);
        }
        join->game.currentRoomData = std::move(room);
        join->done(true);
    });
}

// The seat is ours: its play document starts empty (written by the seat's user only).
void ClearPlayData(const JoinPtr& join, const std::string& roomId, const std::string& colour) {
    join->game.onlineController.UpdateData(
        "allPlayRooms/" + roomId + "/" + colour + "/playData",
        {{"DiceVals", Value::array()}, {"PieceVals", Value::array()}},
        [join, roomId, colour] { Joined(join, roomId, colour); });
}

// Reads the room again and tries the seat it now offers. After a lost commit the room has
// changed, but the loser may be answered before the winner's commit is visible to reads, so
// an unchanged room is read once more (`staleReads` counts those reads); after finding its
// seat taken the room is read once, and a count that has not moved means a friend's seat.
void ReadAgain(const JoinPtr& join, bool lostCommit, int staleReads = 0) {
    if (staleReads == 0 && ++join->retries > kRetriesPerRoom)
        return Skip(join, "keeps changing; next room");
    if (staleReads > kStaleReads) return Skip(join, "does not take the join; next room");
    const Candidate& lost = join->candidates[join->next];
    join->game.onlineController.database->Get(
        "allPlayRooms/" + lost.roomId,
        [join, lostCommit, staleReads, before = lost](services::Result<DocumentSnapshot> result) {
            if (!result.Ok()) return Skip(join, "cannot be read again: " + result.error->message);
            if (lostCommit && result.value.Exists() && result.value.version == before.version)
                return ReadAgain(join, lostCommit, staleReads + 1);
            auto again = CandidateOf(*join, result.value);
            if (!again) return Skip(join, "is no longer waiting");
            if (!lostCommit && again->room.UserCount == before.room.UserCount)
                return Skip(
                    join, "seat of joiner " + std::to_string(before.room.UserCount) + " is taken");
            join->candidates[join->next] = std::move(*again);
            TryRoom(join);
        });
}

void Claim(const JoinPtr& join, const std::string& colour) {
    auto& game = join->game;
    const Candidate& c = join->candidates[join->next];
    engine::Log("Getting id name and fcbkid");
    const auto own = OwnSeatRecord(game, colour);
    if (!own) {
        engine::LogError("Join room: nobody is signed in");
        return join->done(false);
    }
    engine::Log("Got id name and fcbkid");
    const std::string room = "allPlayRooms/" + c.roomId;
    WriteBatch batch;
    batch.Add(MutationKind::Update, room, {{"UserCount", c.room.UserCount + 1}}, c.version);
    batch.Add(MutationKind::Merge, room + "/" + colour + "/info", own->ToDocument());
    batch.Add(MutationKind::Set, "users/" + *own->Uid + "/myRooms/" + c.roomId,
              {{"Timestamp", OnlineController::GetCurrentTimestamp()}});
    if (!batch.Ok()) return Skip(join, "has an unusable id");
    game.onlineController.database->Commit(
        batch.Take(), [join, roomId = c.roomId, colour](services::Status status) {
            if (!status) return ClearPlayData(join, roomId, colour);
            if (status->code == protocol::codes::kUnavailable) {
                engine::LogError("Join room failed: " + status->message);
                return join->done(false);
            }
            // Lost to another joiner (a changed version, or the seat already taken): the
            // room as it is now tells what is left.
            engine::Log("Join room: " + roomId + " refused the join: " + status->message);
            ReadAgain(join, true);
        });
}

// A seat without its play document belongs to a damaged room: it is not taken.
void CheckPlayData(const JoinPtr& join, const std::string& colour) {
    const Candidate& c = join->candidates[join->next];
    join->game.onlineController.database->Get(
        "allPlayRooms/" + c.roomId + "/" + colour + "/playData",
        [join, colour](services::Result<DocumentSnapshot> play) {
            if (!play.Ok() || !play.value.Exists())
                return Skip(join, "has no " + colour + " play document");
            Claim(join, colour);
        });
}

// Looks at the seat this join would take before claiming it.
void TryRoom(const JoinPtr& join) {
    const Candidate& c = join->candidates[join->next];
    const auto colour = JoinerSeat(c.room.NumOfPlayers, c.room.UserCount);
    if (!colour) return Skip(join, "is full");
    join->game.onlineController.database->Get(
        "allPlayRooms/" + c.roomId + "/" + *colour + "/info",
        [join, colour = *colour](services::Result<DocumentSnapshot> seat) {
            if (!seat.Ok()) return Skip(join, "seat cannot be read: " + seat.error->message);
            if (!seat.value.Exists()) return Skip(join, "has no " + colour + " seat");
            if (!IsOpenSeat(PlayerInfo::FromDocument(seat.value.data)))
                return ReadAgain(join, false);
            CheckPlayData(join, colour);
        });
}

void TryNextRoom(const JoinPtr& join) {
    if (join->next < join->candidates.size()) return TryRoom(join);
    CreateRoom(join->game, join->numOfPlayers, std::nullopt, std::move(join->done));
}

}  // namespace

void JoinRoom(quartet::GameState& game, int numOfPlayers, RoomReady CallBack) {
    engine::Log("Join room");
    auto& database = game.onlineController.database;
    const auto& user = game.authentication.user;
    if (!database || !user) {
        engine::LogError("Join room: not connected or not signed in");
        return CallBack(false);
    }
    auto join = std::make_shared<Join>(Join{game, numOfPlayers, std::move(CallBack), {}, {}, 0, 0});
    auto failed = [join](const services::Error& error) {
        engine::LogError("Join room failed: " + error.message);
        join->done(false);
    };
    // The user's own entries first: the room list may not have arrived yet.
    database->GetCollection("users/" + user->uid + "/myRooms",
                            [join, failed](services::Result<services::QuerySnapshot> own) {
                                if (!own.Ok()) return failed(*own.error);
                                for (const DocumentSnapshot& entry : own.value.documents)
                                    join->ownRooms.insert(entry.id);
                                join->game.onlineController.database->GetCollection(
                                    "allPlayRooms",
                                    [join, failed](services::Result<services::QuerySnapshot> all) {
                                        if (!all.Ok()) return failed(*all.error);
                                        for (const DocumentSnapshot& doc : all.value.documents)
                                            if (auto c = CandidateOf(*join, doc))
                                                join->candidates.push_back(std::move(*c));
                                        TryNextRoom(join);
                                    });
                            });
}

}  // namespace game::online
