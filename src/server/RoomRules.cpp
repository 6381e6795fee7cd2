/*
 * Judges one user's commit against the rooms, seats and invitations it writes. Check walks the
 * batch twice: the first pass notes the count step of a room, the second hands what Decides
 * accepts to the room, seat or invitation check. These share one Room per room id, which View
 * fills from the store on first use and the checks then change, so the order of mutations matters:
 * a later one sees the room made or the seat claimed by an earlier one. RecordWrites turns the
 * changed records into writes and is meant to be called once Check has returned none.
 */
#include "server/RoomRules.hpp"

#include <algorithm>
#include <array>

#include "server/PlayRules.hpp"

namespace server {
namespace {

using protocol::Error;
using protocol::Mutation;
using protocol::MutationKind;
using protocol::Path;
using protocol::Value;

// The creator sits on yellow; the k-th random joiner takes the k-th of these.
constexpr std::array<const char*, 3> kJoinerSeats{"red", "green", "blue"};
// The value of a room's "State" at which IsCountStep turns joiners away.
constexpr std::int64_t kOver = 2;

Error Denied(std::string why) {
    return Error{protocol::codes::kPermissionDenied, std::move(why)};
}

std::optional<Error> OnlyIf(bool allowed, const char* otherwise) {
    if (allowed) return std::nullopt;
    return Denied(otherwise);
}

// A field of another type reads as absent, so callers need no type check of their own.
std::optional<std::string> StringField(const Value& fields, const char* key) {
    auto it = fields.find(key);
    if (it == fields.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

// A number held as floating point, such as 2.0, is no integer here and reads as absent.
std::optional<std::int64_t> IntField(const Value& fields, const char* key) {
    auto it = fields.find(key);
    if (it == fields.end() || !it->is_number_integer()) return std::nullopt;
    return it->get<std::int64_t>();
}

// The value of `key` after `m` (none when absent), given the document's current fields.
std::optional<Value> FieldAfter(const Value& current, const Mutation& m, const char* key) {
    // A Set replaces the document, so a field it leaves out is gone; the other kinds keep what
    // they do not name. With "UserCount" 2 stored, a merge of only "State" still gives 2, while a
    // Set of only "State" gives none.
    const Value& source =
        m.kind == MutationKind::Set || m.fields.contains(key) ? m.fields : current;
    auto it = source.find(key);
    if (it == source.end()) return std::nullopt;
    return *it;
}

// Adding or dropping the field counts as a change; writing the value it already has does not.
bool Changes(const Value& current, const Mutation& m, const char* key) {
    auto before = current.find(key);
    auto after = FieldAfter(current, m, key);
    if (before == current.end()) return after.has_value();
    return !after || *after != *before;
}

bool Contains(const Value& list, const std::string& uid) {
    return list.is_array() && std::find(list.begin(), list.end(), Value(uid)) != list.end();
}

// A new room starts with its creator alone, for 2 to 4 players (when it says so).
bool IsNewRoom(const Value& fields) {
    auto players = IntField(fields, "NumOfPlayers");
    // A field left out passes, but one that is present has to be an integer in range: 5 fails, and
    // so does the text "4".
    bool sized = !fields.contains("NumOfPlayers") || (players && *players >= 2 && *players <= 4);
    return sized && (!fields.contains("UserCount") || IntField(fields, "UserCount") == 1);
}

// The parts have to form a path that parses, since the result is dereferenced at once; callers
// take them from the segments of a Path.
Path SeatPath(const std::string& roomId, const std::string& colour, const char* kind) {
    return *Path::Parse("allPlayRooms/" + roomId + "/" + colour + "/" + kind);
}

// True when the room record's fields name `uid` as creator or player.
bool NamesPlayer(const Value& record, const std::string& uid) {
    // An absent creator is none, which equals no uid, not even an empty one.
    return StringField(record, "creator") == uid ||
           Contains(record.value("players", Value::array()), uid);
}

}  // namespace

// Keeps a reference to `read`, not a copy, so the reader has to outlive this object.
RoomRules::RoomRules(std::string uid, const DocumentReader& read)
    : uid_(std::move(uid)), read_(read) {}

Path RoomRules::RecordPath(const std::string& roomId) {
    return *Path::Parse(std::string(kRecords) + "/" + roomId);
}

// Check and ReadsFor pick segments by index on the strength of these sizes: allPlayRooms/r1 has 2,
// allPlayRooms/r1/red/info has 4, and users/u2/myRooms/r1 has 4 with the room id last. The user's
// own myRooms entries are not decided here.
bool RoomRules::Decides(const std::string& uid, const Path& path) {
    const auto& s = path.Segments();
    if (s[0] == "users") return s.size() == 4 && s[2] == "myRooms" && s[1] != uid;
    return s[0] == "allPlayRooms" && (s.size() == 2 || s.size() == 4);
}

// Has to stay in step with the checks: View reads the record and the room, CheckSeat also the
// seat's "info". A write of allPlayRooms/r1/red/playData gives _roomOwners/r1, allPlayRooms/r1 and
// allPlayRooms/r1/red/info.
std::vector<Path> RoomRules::ReadsFor(const std::string& uid, const Path& path) {
    if (!Decides(uid, path)) return {};
    const auto& s = path.Segments();
    std::string roomId = s[0] == "users" ? s[3] : s[1];
    std::vector<Path> reads{RecordPath(roomId), *Path::Parse("allPlayRooms/" + roomId)};
    if (s[0] == "allPlayRooms" && s.size() == 4) reads.push_back(SeatPath(roomId, s[2], "info"));
    return reads;
}

// Reads a room from the store once and then returns the same entry, with whatever the checks
// changed in it. The reference stays valid when other rooms are added, because a std::map does not
// move its entries.
RoomRules::Room& RoomRules::View(const std::string& roomId) {
    auto [it, added] = rooms_.try_emplace(roomId);
    if (added) {
        // Without a record the version stays 0, and RecordWrites makes its Set conditional on
        // that.
        if (auto record = read_(RecordPath(roomId))) {
            it->second.record = record->fields;
            it->second.recordVersion = record->version;
        }
        it->second.doc = read_(*Path::Parse("allPlayRooms/" + roomId));
    }
    return it->second;
}

// Also true within the commit that creates the room or claims a seat, as both put the user into
// the record held in `room`.
bool RoomRules::IsPlayer(const Room& room) const {
    return room.record && NamesPlayer(*room.record, uid_);
}

bool RoomRules::IsPlayerOf(const std::string& uid,
                           const std::optional<protocol::DocumentEntry>& record) {
    return record && NamesPlayer(record->fields, uid);
}

// Needs room.record to be set. An entry already in the list leaves recordChanged alone, so
// repeating a write causes no write of the record.
void RoomRules::AddTo(Room& room, const char* list, const std::string& entry) {
    Value& members = (*room.record)[list];
    if (!members.is_array()) members = Value::array();
    if (Contains(members, entry)) return;
    members.push_back(entry);
    room.recordChanged = true;
}

// Compares with the document View holds: with "UserCount" 2 and "NumOfPlayers" 3, a step to 3
// passes, and once 3 is stored a step to 4 fails. `ifVersion` has to be present, but its value is
// not looked at here.
bool RoomRules::IsCountStep(const Room& room, const Mutation& m) const {
    if (!room.record || !room.doc || !m.ifVersion) return false;
    if (m.kind != MutationKind::Update && m.kind != MutationKind::Merge) return false;
    if (!OnlyFields(m.fields, {"UserCount"})) return false;
    const Value& now = room.doc->fields;
    auto count = IntField(now, "UserCount"), next = IntField(m.fields, "UserCount");
    auto seats = IntField(now, "NumOfPlayers");
    // A room with an open seat, one seat at a time, up to its size; its creator may have
    // played on meanwhile (the joiner replays that), but a finished match takes nobody.
    return count && next && seats && *next == *count + 1 && *next <= *seats &&
           IntField(now, "State") != kOver;
}

std::optional<Error> RoomRules::Check(const std::vector<Mutation>& batch) {
    // Count steps first: a seat claim may come before its count step in the writes.
    for (const auto& m : batch) {
        const auto& s = m.path.Segments();
        if (s[0] != "allPlayRooms" || s.size() != 2) continue;
        Room& room = View(s[1]);
        // Only the first count step of a room sets countFrom, and it keeps the count before the
        // step: going from 1 to 2 leaves 1.
        if (IsCountStep(room, m) && !room.countFrom)
            room.countFrom = IntField(room.doc->fields, "UserCount");
    }
    for (const auto& m : batch) {
        // Other paths are passed over, which is no verdict on them.
        if (!Decides(uid_, m.path)) continue;
        const auto& s = m.path.Segments();
        std::optional<Error> refused = s[0] == "users" ? CheckInvitation(View(s[3]), m)
                                       : s.size() == 2 ? CheckRoom(View(s[1]), m)
                                                       : CheckSeat(View(s[1]), m);
        if (refused) return refused;
    }
    // Has to wait for the end of the batch, because the claim may follow its count step.
    // CheckClaim refuses the opposite case, a claim without a step.
    for (const auto& [id, room] : rooms_) {
        if (room.countFrom && room.claimed.empty())
            return Denied("a count step comes with the seat claim it gives, in one commit");
    }
    return std::nullopt;
}

std::optional<Error> RoomRules::CheckRoom(Room& room, const Mutation& m) {
    if (!room.record) {
        if (room.doc) return Denied("room without an owner");
        if (m.kind != MutationKind::Set && m.kind != MutationKind::Merge)
            return Denied("no such room");
        if (!IsNewRoom(m.fields))
            return Denied("a new room has \"NumOfPlayers\" 2 to 4 and \"UserCount\" 1");
        // The creator is remembered beside the room; if two race, one commit fails.
        room.record = Value{{"creator", uid_}, {"players", {uid_}}, {"invited", Value::array()}};
        room.recordChanged = true;
        // Lets later mutations of this commit find the room, so the seat documents of a new room
        // have to come after it in the batch; before it, CheckSeat answers "no such room".
        room.doc = protocol::DocumentEntry{m.path.Id(), m.fields, 0};
        return std::nullopt;
    }
    bool player = IsPlayer(room);
    // A record without its document marks a deleted room: a Set does not bring it back, and only a
    // player's repeated delete goes through.
    if (!room.doc) {
        if (m.kind == MutationKind::Delete && player) return std::nullopt;
        return Denied("the room was deleted");
    }
    if (m.kind == MutationKind::Delete)
        return OnlyIf(player, "only the players of a room may delete it");
    // Stands before the player test, since a joiner becomes a player only through its claim, and
    // before the test of "UserCount", which would refuse the step.
    if (room.countFrom && IsCountStep(room, m)) return std::nullopt;
    if (!player) return Denied("only the players of a room may write it");
    // A player's Set has to repeat both counts unchanged, while an update may leave them out.
    if (Changes(room.doc->fields, m, "UserCount"))
        return Denied(
            "\"UserCount\" changes only by a count step: +1, with ifVersion, while the "
            "room waits for players, with the seat claim");
    if (Changes(room.doc->fields, m, "NumOfPlayers"))
        return Denied("\"NumOfPlayers\" is fixed when the room is created");
    return std::nullopt;
}

std::optional<Error> RoomRules::CheckSeat(Room& room, const Mutation& m) {
    const auto& s = m.path.Segments();
    const std::string &colour = s[2], &kind = s[3];
    if (!room.record) return Denied("no such room");
    bool player = IsPlayer(room);
    if (m.kind == MutationKind::Delete)
        return OnlyIf(player, "only the players of a room may delete its seats");
    if (!room.doc) return Denied("the room was deleted");
    const auto stored = read_(m.path);
    // A seat document is laid out once: one deleted stays deleted, or a new one would start
    // a history of throws and moves from nothing, or seat another user.
    const std::string document = colour + "/" + kind;
    if (!stored && Contains(room.record->value("laidOut", Value::array()), document))
        return Denied("a deleted seat document is not made again");
    // Whoever writes them, play and chat documents hold only what the game writes there.
    if (kind == "playData") {
        // Passing this check does not yet allow the write: who may write the seat is settled
        // further down.
        auto fields = stored ? std::optional<Value>(stored->fields) : std::nullopt;
        if (auto refused = CheckPlayDataWrite(colour, fields, m)) return refused;
    }
    if (kind == "chatData") {
        if (auto refused = CheckChatDataWrite(m)) return refused;
    }
    auto info = read_(SeatPath(s[1], colour, "info"));
    // None when the seat has no "info", empty when "info" names no user, otherwise the user's uid.
    // Only the empty case can be claimed, so a seat not laid out yet is not open.
    std::optional<std::string> seatUser;
    if (info) seatUser = StringField(info->fields, "Uid").value_or("");
    // The claim is not in the stored "info" yet, so it is looked up here. A joiner's other
    // documents for the seat therefore have to follow the claim in the batch.
    bool claimedNow =
        std::find(room.claimed.begin(), room.claimed.end(), colour) != room.claimed.end();
    if (seatUser == uid_ || claimedNow) {
        if (kind != "info" || StringField(m.fields, "Uid").value_or(uid_) == uid_)
            return std::nullopt;
        return Denied("a seat's user may not hand the seat to someone else");
    }
    // The creator lays out every seat when it creates the room; the users it seats play.
    if (StringField(*room.record, "creator") == uid_ && !stored) {
        // Only an "info" document seats somebody; an empty "Uid" leaves the seat open for a
        // joiner.
        if (auto seated = StringField(m.fields, "Uid");
            kind == "info" && seated && !seated->empty())
            AddTo(room, "players", *seated);
        AddTo(room, "laidOut", document);
        return std::nullopt;
    }
    if (kind == "info" && seatUser && seatUser->empty()) return CheckClaim(room, m, colour);
    return Denied("only the user in this seat may write it");
}

// The count before the step picks the seat: a step from 2 to 3 leaves countFrom at 2, and index 2
// - 1 is "green", so claiming "red" or "blue" with it is refused.
std::optional<Error> RoomRules::CheckClaim(Room& room, const Mutation& m,
                                           const std::string& colour) {
    if (m.kind == MutationKind::Update || StringField(m.fields, "Uid") != uid_)
        return Denied("a joiner takes an open seat for itself, with set or merge");
    // Also stops a second claim in the same commit, since the first one has added the user to
    // "players".
    if (IsPlayer(room)) return Denied("already a player of this room");
    if (!room.countFrom)
        return Denied("a seat is taken together with the count step that gives it, in one commit");
    std::int64_t k = *room.countFrom;
    // The range tests come first, so the index stays within the array: a count of 0 or 4 gives no
    // seat.
    if (k < 1 || k > std::int64_t(kJoinerSeats.size()) || colour != kJoinerSeats[k - 1])
        return Denied("the count step gives another seat");
    room.claimed.push_back(colour);
    AddTo(room, "players", uid_);
    return std::nullopt;
}

std::optional<Error> RoomRules::CheckInvitation(Room& room, const Mutation& m) {
    const std::string& invited = m.path.Segments()[1];
    // The invitation of a friend: only the room's creator, only the fixed invitation fields.
    bool invitation = m.kind == MutationKind::Set &&
                      OnlyFields(m.fields, {"Timestamp", "Challenge"}) &&
                      m.fields.contains("Challenge") && m.fields["Challenge"] == true;
    if (!invitation || !room.record || StringField(*room.record, "creator") != uid_)
        return Denied("another user's room entry");
    if (!room.doc) return Denied("the room was deleted");
    // At most one invitation per opponent seat.
    const Value& sent = room.record->value("invited", Value::array());
    // With "NumOfPlayers" 3 two users can be invited and a third is refused, while inviting one of
    // the two again passes. A missing number counts as 0 and leaves room for no new invitation.
    auto seats = std::min<std::int64_t>(IntField(room.doc->fields, "NumOfPlayers").value_or(0), 4);
    if (!Contains(sent, invited) && std::int64_t(sent.size()) >= seats - 1)
        return Denied("every opponent seat of this room is already invited");
    AddTo(room, "invited", invited);
    return std::nullopt;
}

// The Set replaces the whole record, so it carries the version View read; otherwise it could drop
// entries another commit added in between.
std::vector<Mutation> RoomRules::RecordWrites() const {
    std::vector<Mutation> writes;
    for (const auto& [id, room] : rooms_) {
        if (room.recordChanged)
            writes.push_back(
                Mutation{MutationKind::Set, RecordPath(id), *room.record, room.recordVersion});
    }
    return writes;
}

}  // namespace server
