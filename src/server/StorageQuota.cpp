#include "server/StorageQuota.hpp"

#include <map>
#include <string>

namespace server {

using protocol::MutationKind;
using protocol::Path;

namespace {

std::size_t Size(const protocol::Value& fields) {
    return fields.dump().size();
}

// users/<uid>/... names its owner; anything else has none.
std::optional<std::string> OwnerOf(const Path& path) {
    const auto& segments = path.Segments();
    if (segments.size() < 2 || segments[0] != "users") return std::nullopt;
    return segments[1];
}

struct Usage {
    std::size_t documents = 0, bytes = 0;
    bool grows = false;
    // The sizes of the owner's counted documents, by path, as read for the usage.
    std::map<std::string, std::size_t> sizes;
};

Usage Stored(Store& store, const std::string& uid) {
    Usage usage;
    auto user = *Path::Parse("users/" + uid);
    auto count = [&usage](const Path& path, const protocol::Value& fields) {
        ++usage.documents;
        usage.bytes += usage.sizes[path.String()] = Size(fields);
    };
    if (auto own = store.Get(user)) count(user, own->fields);
    auto rooms = user.Child("myRooms");
    for (const auto& entry : store.List(rooms)) count(rooms.Child(entry.id), entry.fields);
    return usage;
}

// The stored size of `path`, none when it holds no document.
std::optional<std::size_t> SizeBefore(Store& store, const Usage& usage, const Path& path) {
    // Most writes are to documents the usage has just read.
    if (auto known = usage.sizes.find(path.String()); known != usage.sizes.end())
        return known->second;
    if (auto before = store.Get(path)) return Size(before->fields);
    return std::nullopt;
}

}  // namespace

std::optional<protocol::Error> CheckQuota(Store& store, const StorageQuota& quota,
                                          const std::vector<protocol::Mutation>& batch) {
    std::map<std::string, Usage> owners;
    for (const auto& m : batch) {
        auto owner = OwnerOf(m.path);
        if (!owner) continue;
        auto [it, fresh] = owners.try_emplace(*owner);
        if (fresh) it->second = Stored(store, *owner);
        Usage& usage = it->second;
        auto before = SizeBefore(store, usage, m.path);
        std::size_t old = before.value_or(0);
        std::size_t after = m.kind == MutationKind::Delete ? 0
                            : m.kind == MutationKind::Set  ? Size(m.fields)
                                                           : old + Size(m.fields);
        if (!before && m.kind != MutationKind::Delete) ++usage.documents;
        if (before && m.kind == MutationKind::Delete && usage.documents > 0) --usage.documents;
        usage.bytes = usage.bytes - std::min(usage.bytes, old) + after;
        usage.grows = usage.grows || after > old;
    }
    for (const auto& [uid, usage] : owners) {
        if (!usage.grows) continue;
        if (usage.documents > quota.documents || usage.bytes > quota.bytes)
            return protocol::Error{protocol::codes::kQuotaExceeded,
                                   "the user's storage quota (" +
                                       std::to_string(quota.documents) + " documents, " +
                                       std::to_string(quota.bytes) + " bytes) is used up"};
    }
    return std::nullopt;
}

}  // namespace server
