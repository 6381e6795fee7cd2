/*
 * Reads the user's matches from the service, then decides which of them deserve a notice.
 * ReadRoomTurns lists the entries and starts a chain for each unfinished one, from the room
 * document to its seats to Settle; the chains share one Look, which answers when its count reaches
 * zero. DecideTurnNotices does no reading: it compares fingerprints of the snapshots with those
 * already told of. The database must outlive the pending reads, which hold it by reference.
 */
#include "game/online/RoomTurns.hpp"

#include <cstdint>
#include <cstdio>
#include <memory>

#include "rules/GameData.hpp"
#include "game/board/GameSetting.hpp"
#include "game/online/records/PlayerInfo.hpp"
#include "game/online/records/RoomData.hpp"

namespace game::online {
namespace {

using Done = std::function<void(std::optional<std::vector<RoomTurn>>)>;

// The reads of one look, answered once every one of them is back.
struct Look {
    std::string uid;
    std::vector<RoomTurn> rooms;
    int outstanding = 0;
    bool failed = false;
    Done done;

    void Answered() {
        // Called once for each room and once by ReadRoomTurns itself.
        if (--outstanding > 0) return;
        // One failed read voids the whole look, so a partly read list is never taken for the full
        // one.
        if (failed) return done(std::nullopt);
        done(std::move(rooms));
    }
};

// The room's state once its document and its seats are read.
struct RoomRead {
    RoomData room;
    std::optional<std::string> colour;  // the user's seat
};

void Settle(RoomTurn& turn, const RoomRead& read) {
    turn.finished = read.room.State == RoomData::OVER;
    turn.snapshot = read.room.GameData.value_or("");
    std::string error;
    // A room without a snapshot is parsed as an empty JSON object, since an empty text is not
    // valid JSON.
    const auto data =
        quartet::GameData::FromJson(turn.snapshot.empty() ? "{}" : turn.snapshot, error);
    // The check on the seat comes before the comparison: a user found in no seat has no turn,
    // whatever the snapshot says.
    turn.usersTurn = !turn.finished && read.room.State == RoomData::ONGOING && read.colour &&
                     data && data->turn == read.colour;
}

void ReadSeats(services::DocumentDatabase& database, const std::shared_ptr<Look>& look,
               std::size_t index, RoomData room) {
    auto read = std::make_shared<RoomRead>(RoomRead{std::move(room), std::nullopt});
    const std::string where = "allPlayRooms/" + look->rooms[index].roomId + "/";
    auto seats = std::make_shared<int>(int(quartet::GameSetting::colors.size()));
    for (const auto& colour : quartet::GameSetting::colors) {
        database.Get(where + colour + "/info", [look, index, read, seats, colour](auto result) {
            // A failure is only noted; the count below still runs, so that the look gets its
            // answer.
            if (!result.Ok()) look->failed = true;
            if (result.Ok() && result.value.Exists() &&
                PlayerInfo::FromDocument(result.value.data).Uid == look->uid)
                read->colour = colour;
            // The user's seat may be in any of the answers, so the turn is settled only after the
            // last.
            if (--*seats > 0) return;
            Settle(look->rooms[index], *read);
            look->Answered();
        });
    }
}

void ReadRoom(services::DocumentDatabase& database, const std::shared_ptr<Look>& look,
              std::size_t index) {
    database.Get("allPlayRooms/" + look->rooms[index].roomId,
                 [&database, look, index](auto result) {
                     if (!result.Ok()) look->failed = true;
                     if (!result.Ok() || !result.value.Exists()) {
                         // A room that is gone counts as finished and goes straight to the answer,
                         // without reading seats.
                         look->rooms[index].finished = true;
                         return look->Answered();
                     }
                     ReadSeats(database, look, index, RoomData::FromDocument(result.value.data));
                 });
}

// FNV-1a, 64 bits: the store keeps that, not the text, which other players write and may
// make large.
std::string Fingerprint(const std::string& text) {
    std::uint64_t hash = 14695981039346656037ull;
    // Unsigned bytes keep characters above 127 from being sign-extended; the product wraps at 64
    // bits, as the hash intends.
    for (unsigned char c : text) hash = (hash ^ c) * 1099511628211ull;
    // Sixteen hex digits and the terminating zero.
    char digits[17];
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(hash));
    return digits;
}

}  // namespace

void ReadRoomTurns(services::DocumentDatabase& database, const std::string& uid, Done done) {
    protocol::Query query;
    auto collection = protocol::Path::Parse("users/" + uid + "/myRooms");
    if (!collection) return done(std::nullopt);
    query.collection = *collection;
    database.RunQuery(query, [&database, uid, done = std::move(done)](auto result) {
        if (!result.Ok()) return done(std::nullopt);
        auto look = std::make_shared<Look>();
        look->uid = uid;
        look->done = done;
        for (const auto& entry : result.value.documents) {
            RoomTurn turn;
            turn.roomId = entry.id;
            // The final ranking in the entry: the match has ended for this user.
            turn.finished = entry.ContainsField("LeaderBoard");
            turn.invited = entry.ContainsField("Challenge");
            look->rooms.push_back(std::move(turn));
        }
        // The extra one holds the answer back until the loop is done. With one finished and one
        // open room it starts at 3, the finished one makes it 2, the end of the loop 1, and the
        // open room's answer 0. Without rooms, the last call answers with an empty list.
        look->outstanding = int(look->rooms.size()) + 1;
        for (std::size_t i = 0; i < look->rooms.size(); ++i)
            if (look->rooms[i].finished)
                look->Answered();
            else
                ReadRoom(database, look, i);
        look->Answered();
    });
}

std::string TurnFingerprint(const std::string& snapshot) {
    std::string error;
    auto data = quartet::GameData::FromJson(snapshot, error);
    return data ? TurnFingerprint(std::move(*data)) : Fingerprint(snapshot);
}

std::string TurnFingerprint(quartet::GameData snapshot) {
    // This field depends on the device that wrote the snapshot; left in, the same turn would get a
    // different name from each player.
    snapshot.thisUserColor.reset();
    return Fingerprint(snapshot.ToJson());
}

TurnNotices DecideTurnNotices(const std::vector<RoomTurn>& rooms, const Told& told) {
    TurnNotices out;
    // The new record starts empty and takes in only rooms that still invite the user or are at
    // their turn, so the others drop out of it.
    for (const auto& room : rooms) {
        out.unfinished = out.unfinished || !room.finished;
        if (room.invited && !room.finished) {
            out.invitation = out.invitation || !told.invitations.contains(room.roomId);
            out.told.invitations.insert(room.roomId);
        }
        if (!room.usersTurn) continue;
        const std::string mark = TurnFingerprint(room.snapshot);
        const auto before = told.turns.find(room.roomId);
        // If mark m1 was told of and the room now gives m2, a notice is due and m2 is kept; the
        // next look finds m2 again and stays quiet.
        if (before == told.turns.end() || before->second != mark) out.notify = true;
        out.told.turns[room.roomId] = mark;
    }
    return out;
}

}  // namespace game::online
