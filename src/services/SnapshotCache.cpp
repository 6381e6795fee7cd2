/*
 * Stores document snapshots under the normalised form of their path, so different spellings share
 * one entry. Writers and readers hold the mutex around the map, and Lookup hands out a copy.
 */
#include "services/SnapshotCache.hpp"

#include "protocol/Path.hpp"

namespace services {
namespace {

constexpr std::size_t kMaxCached = 4096;

// Gives none for a path that does not parse or does not name a document; Remember then stores
// nothing and Lookup finds nothing.
std::optional<std::string> Canonical(const std::string& path) {
    auto parsed = protocol::Path::Parse(path);
    if (!parsed || !parsed->IsDocument()) return std::nullopt;
    return parsed->String();
}

}  // namespace

void SnapshotCache::Remember(const std::string& path, const DocumentSnapshot& snapshot) {
    auto key = Canonical(path);
    if (!key) return;
    std::lock_guard lock(mutex_);
    // A bound, not an LRU: a game touches a few dozen documents.
    if (docs_.size() >= kMaxCached && !docs_.count(*key)) docs_.erase(docs_.begin());
    docs_[*key] = snapshot;
}

void SnapshotCache::RememberCollection(const std::string& collection,
                                       const QuerySnapshot& snapshot) {
    // Takes the lock once per document, so a reader may see a collection partly updated.
    for (const auto& doc : snapshot.documents) Remember(collection + "/" + doc.id, doc);
}

std::optional<DocumentSnapshot> SnapshotCache::Lookup(const std::string& path) const {
    auto key = Canonical(path);
    if (!key) return std::nullopt;
    std::lock_guard lock(mutex_);
    auto it = docs_.find(*key);
    if (it == docs_.end()) return std::nullopt;
    return it->second;
}

}  // namespace services
