/*
 * Turns what a commit rewrites into updates of usage records per user and payer records per room.
 * The constructor works from the batch alone and collects the records that may be needed, so that
 * they can be locked with it. Settle then runs on the rewrites inside the transaction, sums
 * credits and charges per user, tests the totals against the limits and returns the writes. Both
 * steps must cover the same users: one whose record the constructor did not list makes Settle
 * answer with a conflict.
 */
#include "server/StorageQuota.hpp"

#include <algorithm>
#include <cstdint>
#include <map>

namespace server {

using protocol::Path;
using protocol::Value;

namespace {

// Measures the JSON text of the fields alone, without path or version: {"a":1} counts 7. Credits
// and charges both use it, so deleting a document gives back what writing it cost.
std::int64_t Size(const std::optional<Value>& fields) {
    return fields ? static_cast<std::int64_t>(fields->dump().size()) : 0;
}

// The paths clients write; the service's own records (starting with "_") are not charged.
bool IsClientPath(const Path& path) {
    const auto& first = path.Segments()[0];
    return first == "users" || first == "allPlayRooms";
}

// The room whose payer record covers `path`: a room and its seats, and room entries.
std::optional<std::string> RoomOf(const Path& path) {
    // For example, "allPlayRooms/r1" and "users/u1/myRooms/r1" both give r1, while "users/u1"
    // gives none.
    const auto& s = path.Segments();
    if (s[0] == "allPlayRooms" && s.size() >= 2) return s[1];
    if (s[0] == "users" && s.size() >= 4 && s[2] == "myRooms") return s[3];
    return std::nullopt;
}

// The user whose own paths hold `path`: who pays for what nobody is recorded for.
std::optional<std::string> UserOf(const Path& path) {
    // A room entry below a user's path has both a user and a room; Settle lets the room's record
    // decide between them.
    const auto& s = path.Segments();
    if (s[0] == "users" && s.size() >= 2) return s[1];
    return std::nullopt;
}

// Serves both as a stored total and as a signed change to one.
struct Usage {
    std::int64_t documents = 0, bytes = 0;
};

std::int64_t Field(const std::optional<protocol::DocumentEntry>& record, const char* key) {
    // A missing record, a missing key or a value that is no integer reads as 0, so a user's first
    // charge needs no record made beforehand.
    if (!record || !record->fields.contains(key) || !record->fields[key].is_number_integer())
        return 0;
    return record->fields[key].get<std::int64_t>();
}

}  // namespace

bool IsAnonymousUid(const std::string& uid) {
    return uid.starts_with('a');
}

Path UsagePath(const std::string& uid) {
    return *Path::Parse("_usage/" + uid);
}

Path PaidPath(const std::string& roomId) {
    return *Path::Parse("_paid/" + roomId);
}

std::vector<std::string> PayersIn(const std::optional<protocol::DocumentEntry>& record) {
    std::vector<std::string> payers;
    if (!record) return payers;
    // The record maps document paths to uids, so one user can appear many times: u1, u2, u1 gives
    // u1, u2.
    for (const auto& [path, payer] : record->fields.items()) {
        if (payer.is_string() &&
            std::find(payers.begin(), payers.end(), payer.get<std::string>()) == payers.end())
            payers.push_back(payer.get<std::string>());
    }
    return payers;
}

void QuotaLedger::Read(const Path& path) {
    if (std::find(reads_.begin(), reads_.end(), path) == reads_.end()) reads_.push_back(path);
}

QuotaLedger::QuotaLedger(const StorageQuota& quota, const std::optional<std::string>& committer,
                         const std::vector<protocol::Mutation>& batch, const PayerFinder& payersOf)
    : documents_(quota.documents), bytes_(quota.bytes), committer_(committer) {
    // The smaller limit applies, so the anonymous limits can never raise the general ones: with
    // the defaults 2000 documents become 200.
    if (committer && IsAnonymousUid(*committer)) {
        documents_ = std::min(documents_, quota.anonymousDocuments);
        bytes_ = std::min(bytes_, quota.anonymousBytes);
    }
    // Without a committer no records are collected here, and Settle likewise returns no writes.
    if (!committer) return;
    for (const auto& m : batch) {
        if (!IsClientPath(m.path)) continue;
        Read(UsagePath(*committer));
        if (auto user = UserOf(m.path)) Read(UsagePath(*user));
        if (auto room = RoomOf(m.path)) {
            Read(PaidPath(*room));
            // These payers may be out of date by the time the transaction runs, which is why
            // Settle checks them again.
            for (const auto& payer : payersOf(*room)) Read(UsagePath(payer));
        }
    }
}

std::variant<std::vector<protocol::Mutation>, protocol::Error> QuotaLedger::Settle(
    const DocumentReader& read, const std::vector<Rewrite>& rewrites) const {
    std::vector<protocol::Mutation> writes;
    if (!committer_) return writes;
    std::map<std::string, Usage> deltas;
    std::map<std::string, std::optional<Value>> paid;  // room -> its payers, as rewritten
    for (const auto& r : rewrites) {
        if (!IsClientPath(r.path)) continue;
        auto room = RoomOf(r.path);
        std::optional<Value>* payers = nullptr;
        if (room) {
            // The room's record is read once and then changed in memory, so a later rewrite in the
            // batch sees the payer an earlier one set.
            auto [it, fresh] = paid.try_emplace(*room);
            if (fresh) {
                auto record = read(PaidPath(*room));
                it->second = record ? record->fields : Value::object();
            }
            payers = &it->second;
        }
        const std::string key = r.path.String();
        // Documents stored before payers were kept, in a room, are nobody's.
        std::optional<std::string> payer = UserOf(r.path);
        // A recorded payer overrides the user in the path: that is how an entry written below
        // another user's path stays charged to its writer.
        if (payers && (*payers)->contains(key)) payer = (**payers)[key].get<std::string>();
        // A rewrite is a full credit and a full charge. If u1 replaces u2's 100 bytes with 150, u2
        // gets -1 document and -100 bytes, u1 +1 and +150; if u1 had paid for both, the sum is 0
        // documents and +50 bytes.
        if (r.before && payer) {
            deltas[*payer].documents -= 1;
            deltas[*payer].bytes -= Size(r.before);
        }
        if (r.after) {
            deltas[*committer_].documents += 1;
            deltas[*committer_].bytes += Size(r.after);
        }
        if (payers) {
            // A user's own documents need no record: they are its own unless it says else.
            if (r.after && UserOf(r.path) != committer_)
                (**payers)[key] = *committer_;
            else
                (*payers)->erase(key);
        }
    }
    for (const auto& [uid, delta] : deltas) {
        if (delta.documents == 0 && delta.bytes == 0) continue;
        Path path = UsagePath(uid);
        // A payer recorded since the payers were read: its usage record was not locked.
        if (std::find(reads_.begin(), reads_.end(), path) == reads_.end())
            return protocol::Error{protocol::codes::kConflict, "the room changed; try again"};
        auto record = read(path);
        // Data stored before usage was kept is not counted, so a credit stops at zero.
        Usage now{std::max<std::int64_t>(0, Field(record, "documents") + delta.documents),
                  std::max<std::int64_t>(0, Field(record, "bytes") + delta.bytes)};
        // Only growth is tested, so a user already over the limit can still delete or shrink
        // documents. Charges go to the committer alone, so the other payers' changes are never
        // positive and cannot be refused here.
        bool grows = delta.documents > 0 || delta.bytes > 0;
        if (grows && (now.documents > static_cast<std::int64_t>(documents_) ||
                      now.bytes > static_cast<std::int64_t>(bytes_)))
            return protocol::Error{protocol::codes::kQuotaExceeded,
                                   "the user's storage quota (" + std::to_string(documents_) +
                                       " documents, " + std::to_string(bytes_) +
                                       " bytes) is used up"};
        writes.push_back(protocol::Mutation{
            protocol::MutationKind::Set, path,
            Value{{"documents", now.documents}, {"bytes", now.bytes}}, std::nullopt});
    }
    for (const auto& [room, payers] : paid) {
        auto stored = read(PaidPath(room));
        // An unchanged record is not written again, and no record equals an empty one. A record
        // that has become empty is deleted below.
        if (stored ? stored->fields == *payers : payers->empty()) continue;
        writes.push_back(payers->empty()
                             ? protocol::Mutation{protocol::MutationKind::Delete, PaidPath(room),
                                                  Value::object(), std::nullopt}
                             : protocol::Mutation{protocol::MutationKind::Set, PaidPath(room),
                                                  *payers, std::nullopt});
    }
    return writes;
}

}  // namespace server
