/*
 * Charges users for the documents and bytes that a commit adds or removes under paths they own.
 * The constructor works from the batch alone, listing the room records and usage records that
 * charging will need, so they can be locked together with the batch. Settle later takes the actual
 * rewrites, sums them per owner and returns the new usage records, or an error that refuses the
 * commit. It will not write a usage record that the constructor did not list.
 */
#include "server/StorageQuota.hpp"

#include <algorithm>
#include <cstdint>
#include <map>

#include "server/RoomCreators.hpp"
#include "server/RoomRules.hpp"

namespace server {

using protocol::Path;

namespace {

// Measures the JSON text of the fields; the path is not counted, and a missing document weighs 0.
std::int64_t Size(const std::optional<protocol::Value>& fields) {
    return fields ? static_cast<std::int64_t>(fields->dump().size()) : 0;
}

std::optional<std::string> RoomOf(const Path& path) {
    // The first segment is read before the count is checked, so the path must have at least one.
    const auto& s = path.Segments();
    if (s[0] == "allPlayRooms" && s.size() >= 2) return s[1];
    return std::nullopt;
}

std::optional<std::string> UserOf(const Path& path) {
    const auto& s = path.Segments();
    if (s[0] == "users" && s.size() >= 2) return s[1];
    return std::nullopt;
}

// The owner of `path`: the user of users/<uid>/..., the creator of a room and its seats.
std::optional<std::string> OwnerOf(const Path& path, const DocumentReader& read) {
    // The record is read through the transaction, so a room created by this very batch already has
    // its creator here. Without a creator the result is none, and Settle charges nobody.
    if (auto room = RoomOf(path)) return RecordCreator(read(RoomRules::RecordPath(*room)));
    return UserOf(path);
}

struct Usage {
    std::int64_t documents = 0, bytes = 0;
};

std::int64_t Field(const std::optional<protocol::DocumentEntry>& record, const char* key) {
    // A missing record, a missing key and a non-integer value all count as zero usage.
    if (!record || !record->fields.contains(key) || !record->fields[key].is_number_integer())
        return 0;
    return record->fields[key].get<std::int64_t>();
}

protocol::Error Exceeded(const StorageQuota& quota) {
    return protocol::Error{protocol::codes::kQuotaExceeded,
                           "the user's storage quota (" + std::to_string(quota.documents) +
                               " documents, " + std::to_string(quota.bytes) + " bytes) is used up"};
}

}  // namespace

Path UsagePath(const std::string& uid) {
    // The parse result is dereferenced unchecked, so `uid` must form a valid path segment.
    return *Path::Parse("_usage/" + uid);
}

QuotaLedger::QuotaLedger(const StorageQuota& quota, const CreatorFinder& creatorOf,
                         const std::optional<std::string>& committer,
                         const std::vector<protocol::Mutation>& batch)
    : quota_(quota) {
    auto add = [this](Path p) {
        if (std::find(reads_.begin(), reads_.end(), p) == reads_.end()) reads_.push_back(p);
    };
    for (const auto& m : batch) {
        auto owner = UserOf(m.path);
        if (auto room = RoomOf(m.path)) {
            add(RoomRules::RecordPath(*room));
            owner = creatorOf(*room);
            // No known creator means the batch may be creating the room, so the committer's usage
            // record is listed.
            if (!owner) owner = committer;
        }
        if (owner) add(UsagePath(*owner));
    }
}

std::variant<std::vector<protocol::Mutation>, protocol::Error> QuotaLedger::Settle(
    const DocumentReader& read, const std::vector<Rewrite>& rewrites) const {
    std::map<std::string, Usage> deltas;
    for (const auto& r : rewrites) {
        auto owner = OwnerOf(r.path, read);
        if (!owner) continue;
        Usage& d = deltas[*owner];
        // Creating a document gives +1, replacing one 0 and deleting one -1.
        d.documents += (r.after ? 1 : 0) - (r.before ? 1 : 0);
        d.bytes += Size(r.after) - Size(r.before);
    }
    std::vector<protocol::Mutation> writes;
    for (const auto& [uid, delta] : deltas) {
        if (delta.documents == 0 && delta.bytes == 0) continue;
        Path path = UsagePath(uid);
        // A room that changed hands since its creator was looked up: its record was not locked.
        if (std::find(reads_.begin(), reads_.end(), path) == reads_.end())
            return protocol::Error{protocol::codes::kConflict, "the room changed; try again"};
        auto record = read(path);
        // Data stored before usage was kept is not counted, so a credit stops at zero.
        Usage now{std::max<std::int64_t>(0, Field(record, "documents") + delta.documents),
                  std::max<std::int64_t>(0, Field(record, "bytes") + delta.bytes)};
        bool grows = delta.documents > 0 || delta.bytes > 0;
        // Growth in either measure checks both limits. With a limit of 2000 documents, a user at
        // 2005 may delete one, but a commit that deletes one and still adds bytes is refused, as
        // 2004 is over.
        if (grows && (now.documents > static_cast<std::int64_t>(quota_.documents) ||
                      now.bytes > static_cast<std::int64_t>(quota_.bytes)))
            return Exceeded(quota_);
        writes.push_back(protocol::Mutation{
            protocol::MutationKind::Set, path,
            protocol::Value{{"documents", now.documents}, {"bytes", now.bytes}}, std::nullopt});
    }
    return writes;
}

}  // namespace server
