/*
 * Decides which document paths a caller may read or write, and adjusts a batch of writes before it
 * is stored. Reads go through CheckRead, and Project then cuts another user's document down to its
 * public fields. Writes go through CheckCommit, which tests the shape of each mutation, fills in
 * the kept user fields, lets RoomRules judge the batch as a whole and appends the record writes
 * that follow from it. Stored documents are reached only through the reader passed in; the one
 * state held here is the version path.
 */
#include "server/AccessRules.hpp"

#include <algorithm>
#include <array>

#include "protocol/UserRecord.hpp"
#include "server/RoomRules.hpp"

namespace server {
namespace {

using protocol::Error;
using protocol::Mutation;
using protocol::Path;

// Third segment of a seat path: allPlayRooms/r1/red/info has four segments, with the colour at
// index 2 and the document name at index 3.
constexpr std::array<const char*, 4> kColours{"red", "green", "yellow", "blue"};
constexpr std::array<const char*, 3> kSeatDocuments{"info", "playData", "chatData"};

Error Denied(std::string why) {
    return Error{protocol::codes::kPermissionDenied, std::move(why)};
}

template <std::size_t N>
bool IsOneOf(const std::string& s, const std::array<const char*, N>& names) {
    return std::any_of(names.begin(), names.end(), [&](const char* n) { return s == n; });
}

}  // namespace

AccessRules::AccessRules(std::string versionPath) : versionPath_(std::move(versionPath)) {}

std::optional<Error> AccessRules::CheckRead(const Caller& caller, const Path& path,
                                            const DocumentReader& read) const {
    // Compared before the sign-in test, so a client without a uid can still read this one path.
    if (path.String() == versionPath_) return std::nullopt;
    if (!caller.uid) return Error{protocol::codes::kUnauthenticated, "sign in first"};
    const auto& s = path.Segments();
    if (s[0] == "allPlayRooms") {
        // A seat's collection lists its chat too; its info and play stay open to the
        // random-match search and a joiner.
        bool chat = s.size() == 3 || (s.size() >= 4 && s[3] == "chatData");
        // The room record is read only for chat paths, since the test stops at !chat. With
        // allPlayRooms/r1/red the size is 3 and membership is required; with
        // allPlayRooms/r1/red/info it is not.
        if (!chat || RoomRules::IsPlayerOf(*caller.uid, read(RoomRules::RecordPath(s[1]))))
            return std::nullopt;
        return Denied("a room's chat is for its players");
    }
    if (s[0] == "users") {
        if (s.size() <= 2) return std::nullopt;  // other users' fields are projected away
        if (s[1] == *caller.uid) return std::nullopt;
        return Denied("another user's room entries");
    }
    return Denied("no read access to " + path.String());
}

std::optional<Error> AccessRules::CheckShape(const Caller& caller, const Mutation& m) const {
    if (!caller.uid) return Error{protocol::codes::kUnauthenticated, "sign in first"};
    const auto& s = m.path.Segments();
    const std::string& uid = *caller.uid;
    if (s[0] == "users" && s.size() == 2) {
        if (s[1] == uid) return protocol::CheckUserRecordWrite(m);
        return Denied("another user's document");
    }
    // Passing here settles only the path; CheckCommit still puts the whole batch before RoomRules.
    if (s[0] == "users" && s.size() == 4 && s[2] == "myRooms") return std::nullopt;
    if (s[0] == "allPlayRooms" && s.size() == 2) return std::nullopt;
    if (s[0] == "allPlayRooms" && s.size() == 4 && IsOneOf(s[2], kColours)) {
        if (IsOneOf(s[3], kSeatDocuments)) return std::nullopt;
        return Denied("unknown seat document");
    }
    return Denied("no write access to " + m.path.String());
}

// Lists each path once, in the order first met, even when several mutations need the same
// document.
std::vector<Path> AccessRules::ReadsFor(const Caller& caller,
                                        const std::vector<Mutation>& batch) const {
    std::vector<Path> reads;
    if (!caller.uid) return reads;
    for (const auto& m : batch) {
        for (auto& p : RoomRules::ReadsFor(*caller.uid, m.path)) {
            if (std::find(reads.begin(), reads.end(), p) == reads.end()) reads.push_back(p);
        }
    }
    return reads;
}

std::optional<Error> AccessRules::CheckCommit(const Caller& caller, const DocumentReader& read,
                                              std::vector<Mutation>& batch) const {
    for (const auto& m : batch) {
        if (auto refused = CheckShape(caller, m)) return refused;
    }
    // Runs before the room check, so RoomRules sees the batch with these fields in place. A
    // refusal after this point can leave the batch already changed.
    KeepUserFields(caller, read, batch);
    RoomRules rooms(*caller.uid, read);
    if (auto refused = rooms.Check(batch)) return refused;
    // Appended only once the batch has passed, so these writes go through neither CheckShape nor
    // the room check.
    for (auto& record : rooms.RecordWrites()) batch.push_back(std::move(record));
    return std::nullopt;
}

void AccessRules::KeepUserFields(const Caller& caller, const DocumentReader& read,
                                 std::vector<Mutation>& batch) {
    for (auto& m : batch) {
        if (!protocol::IsUserRecordWrite(m)) continue;
        // The caller's own handle wins over the stored one. If both are missing, or the stored one
        // is not a string, it stays empty.
        std::optional<std::string> handle = caller.handle;
        // A session from before handles were in tokens keeps the handle its record holds.
        if (!handle && m.kind == protocol::MutationKind::Set) {
            if (auto stored = read(m.path)) {
                if (auto it = stored->fields.find(protocol::kHandleField);
                    it != stored->fields.end() && it->is_string())
                    handle = it->get<std::string>();
            }
        }
        protocol::AddKeptUserFields(m, handle);
    }
}

protocol::Value AccessRules::Project(const Caller& caller, const Path& path,
                                     protocol::Value fields) const {
    const auto& s = path.Segments();
    if (s.size() != 2 || s[0] != "users" || (caller.uid && s[1] == *caller.uid)) return fields;
    protocol::Value visible = protocol::Value::object();
    // An allow list: a field added to user documents stays hidden from others until it is named
    // here. Absent fields are skipped rather than returned as null.
    for (const char* key :
         {"Name", "FacebookId", protocol::kNameKeyField, protocol::kHandleField}) {
        if (fields.contains(key)) visible[key] = fields[key];
    }
    return visible;
}

}  // namespace server
