#include "server/StorageQuota.hpp"

#include <algorithm>
#include <cstdint>

namespace server {

using protocol::Path;

namespace {

std::int64_t Size(const std::optional<protocol::Value>& fields) {
    return fields ? static_cast<std::int64_t>(fields->dump().size()) : 0;
}

// The paths clients write; the service's own records (starting with "_") are not charged.
bool IsClientPath(const Path& path) {
    const auto& first = path.Segments()[0];
    return first == "users" || first == "allPlayRooms";
}

std::int64_t Field(const std::optional<protocol::DocumentEntry>& record, const char* key) {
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

QuotaLedger::QuotaLedger(const StorageQuota& quota, const std::optional<std::string>& committer,
                         const std::vector<protocol::Mutation>& batch)
    : documents_(quota.documents), bytes_(quota.bytes), committer_(committer) {
    if (committer && IsAnonymousUid(*committer)) {
        documents_ = std::min(documents_, quota.anonymousDocuments);
        bytes_ = std::min(bytes_, quota.anonymousBytes);
    }
    bool charged = committer && std::any_of(batch.begin(), batch.end(), [](const auto& m) {
                       return IsClientPath(m.path);
                   });
    if (charged) reads_.push_back(UsagePath(*committer));
}

std::variant<std::vector<protocol::Mutation>, protocol::Error> QuotaLedger::Settle(
    const DocumentReader& read, const std::vector<Rewrite>& rewrites) const {
    if (reads_.empty()) return std::vector<protocol::Mutation>{};
    std::int64_t documents = 0, bytes = 0;
    for (const auto& r : rewrites) {
        if (!IsClientPath(r.path)) continue;
        documents += (r.after ? 1 : 0) - (r.before ? 1 : 0);
        bytes += Size(r.after) - Size(r.before);
    }
    if (documents == 0 && bytes == 0) return std::vector<protocol::Mutation>{};
    Path path = reads_.front();
    auto record = read(path);
    // Data stored before usage was kept is not counted, so a credit stops at zero.
    std::int64_t nowDocuments = std::max<std::int64_t>(0, Field(record, "documents") + documents);
    std::int64_t nowBytes = std::max<std::int64_t>(0, Field(record, "bytes") + bytes);
    bool grows = documents > 0 || bytes > 0;
    if (grows && (nowDocuments > static_cast<std::int64_t>(documents_) ||
                  nowBytes > static_cast<std::int64_t>(bytes_)))
        return protocol::Error{protocol::codes::kQuotaExceeded,
                               "the user's storage quota (" + std::to_string(documents_) +
                                   " documents, " + std::to_string(bytes_) +
                                   " bytes) is used up"};
    return std::vector<protocol::Mutation>{protocol::Mutation{
        protocol::MutationKind::Set, path,
        protocol::Value{{"documents", nowDocuments}, {"bytes", nowBytes}}, std::nullopt}};
}

}  // namespace server
