#include "server/AccessRules.hpp"

#include <array>

#include "server/PlayRules.hpp"

namespace server {
namespace {

using protocol::Error;
using protocol::Mutation;
using protocol::MutationKind;
using protocol::Path;

constexpr std::array<const char*, 4> kColours{"red", "green", "yellow", "blue"};

Error Denied(std::string why) {
    return Error{protocol::codes::kPermissionDenied, std::move(why)};
}

bool IsColour(const std::string& s) {
    for (const char* c : kColours) {
        if (s == c) return true;
    }
    return false;
}

bool OnlyFields(const protocol::Value& fields, std::initializer_list<const char*> allowed) {
    for (const auto& [key, value] : fields.items()) {
        bool ok = false;
        for (const char* a : allowed) ok = ok || key == a;
        if (!ok) return false;
    }
    return true;
}

std::optional<std::string> StringField(const protocol::Value& fields, const char* key) {
    auto it = fields.find(key);
    if (it == fields.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

}  // namespace

AccessRules::AccessRules(Reader read, std::string versionPath)
    : read_(std::move(read)), versionPath_(std::move(versionPath)) {}

Path AccessRules::RoomOwnerPath(const std::string& roomId) {
    return *Path::Parse("_roomOwners/" + roomId);
}

std::optional<std::string> AccessRules::RoomOwner(const std::string& roomId) const {
    auto owner = read_(RoomOwnerPath(roomId));
    if (!owner) return std::nullopt;
    return StringField(owner->fields, "creator");
}

std::optional<std::string> AccessRules::SeatUser(const std::string& roomId,
                                                 const std::string& colour) const {
    auto info = read_(*Path::Parse("allPlayRooms/" + roomId + "/" + colour + "/info"));
    if (!info) return std::nullopt;
    return StringField(info->fields, "Uid").value_or("");
}

bool AccessRules::IsSeated(const std::string& roomId, const std::string& uid) const {
    for (const char* colour : kColours) {
        if (SeatUser(roomId, colour) == uid) return true;
    }
    return false;
}

std::optional<Error> AccessRules::CheckRead(const Caller& caller, const Path& path) const {
    if (path.String() == versionPath_) return std::nullopt;
    if (!caller.uid) return Error{protocol::codes::kUnauthenticated, "sign in first"};
    const auto& s = path.Segments();
    if (s[0] == "allPlayRooms") return std::nullopt;
    if (s[0] == "users") {
        if (s.size() <= 2) return std::nullopt;  // other users' fields are projected away
        if (s[1] == *caller.uid) return std::nullopt;
        return Denied("another user's room entries");
    }
    return Denied("no read access to " + path.String());
}

std::optional<Error> AccessRules::CheckWrite(const Caller& caller, const Mutation& m,
                                             bool* createsRoom) const {
    if (createsRoom) *createsRoom = false;
    if (!caller.uid) return Error{protocol::codes::kUnauthenticated, "sign in first"};
    const auto& s = m.path.Segments();
    const std::string& uid = *caller.uid;
    if (s[0] == "users" && s.size() == 2) {
        if (s[1] == uid) return std::nullopt;
        return Denied("another user's document");
    }
    if (s[0] == "users" && s.size() == 4 && s[2] == "myRooms") return CheckEntryWrite(uid, m);
    if (s[0] == "allPlayRooms" && s.size() == 2) return CheckRoomWrite(uid, m, createsRoom);
    if (s[0] == "allPlayRooms" && s.size() == 4 && IsColour(s[2])) return CheckSeatWrite(uid, m);
    return Denied("no write access to " + m.path.String());
}

std::optional<Error> AccessRules::CheckEntryWrite(const std::string& uid, const Mutation& m) const {
    const auto& s = m.path.Segments();
    if (s[1] == uid) return std::nullopt;
    // The invitation of a friend: only the room's creator, only the fixed invitation fields.
    bool invitation = m.kind == MutationKind::Set &&
                      OnlyFields(m.fields, {"Timestamp", "Challenge"}) &&
                      m.fields.contains("Challenge") && m.fields["Challenge"] == true;
    if (invitation && RoomOwner(s[3]) == uid) return std::nullopt;
    return Denied("another user's room entry");
}

std::optional<Error> AccessRules::CheckRoomWrite(const std::string& uid, const Mutation& m,
                                                 bool* createsRoom) const {
    const std::string& roomId = m.path.Segments()[1];
    auto owner = RoomOwner(roomId);
    if (!owner) {
        if (read_(m.path)) return Denied("room without an owner");
        if (m.kind == MutationKind::Set || m.kind == MutationKind::Merge) {
            if (createsRoom) *createsRoom = true;
            return std::nullopt;
        }
        return Denied("no such room");
    }
    if (*owner == uid || IsSeated(roomId, uid)) return std::nullopt;
    // A random joiner raises the seat count before its seat is written.
    if ((m.kind == MutationKind::Update || m.kind == MutationKind::Merge) && !m.fields.empty() &&
        OnlyFields(m.fields, {"UserCount"}))
        return std::nullopt;
    return Denied("only the players of a room may write it");
}

std::optional<Error> AccessRules::CheckSeatWrite(const std::string& uid, const Mutation& m) const {
    const auto& s = m.path.Segments();
    const std::string &roomId = s[1], &colour = s[2], &kind = s[3];
    if (kind != "info" && kind != "playData" && kind != "chatData")
        return Denied("unknown seat document");
    if (kind == "playData") {
        auto stored = read_(m.path);
        auto fields = stored ? std::optional<protocol::Value>(stored->fields) : std::nullopt;
        if (auto refused = CheckPlayDataWrite(colour, fields, m)) return refused;
    }
    if (kind == "chatData")
        if (auto refused = CheckChatDataWrite(m)) return refused;
    auto owner = RoomOwner(roomId);
    if (!owner) return Denied("no such room");
    if (m.kind == MutationKind::Delete) {
        if (*owner == uid || IsSeated(roomId, uid)) return std::nullopt;
        return Denied("only the players of a room may delete its seats");
    }
    auto seatUser = SeatUser(roomId, colour);
    if (seatUser && *seatUser == uid) {
        if (kind != "info" || StringField(m.fields, "Uid").value_or(uid) == uid)
            return std::nullopt;
        return Denied("a seat's user may not hand the seat to someone else");
    }
    bool exists = bool(read_(m.path));
    // The creator lays out every seat when it creates the room.
    if (*owner == uid && !exists) return std::nullopt;
    if (kind == "info" && seatUser && seatUser->empty() && m.kind != MutationKind::Update &&
        StringField(m.fields, "Uid") == uid)
        return std::nullopt;
    return Denied("only the user in this seat may write it");
}

protocol::Value AccessRules::Project(const Caller& caller, const Path& path,
                                     protocol::Value fields) const {
    const auto& s = path.Segments();
    if (s.size() != 2 || s[0] != "users" || (caller.uid && s[1] == *caller.uid)) return fields;
    protocol::Value visible = protocol::Value::object();
    for (const char* key : {"Name", "FacebookId"}) {
        if (fields.contains(key)) visible[key] = fields[key];
    }
    return visible;
}

}  // namespace server
