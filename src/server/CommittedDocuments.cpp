/*
 * Holds a running total of JSON and path bytes next to the map: an insertion adds its cost and a
 * removal takes the same cost back, so the total matches what is stored.
 */
#include "server/CommittedDocuments.hpp"

namespace server {

CommittedDocuments::CommittedDocuments(std::size_t budget, std::size_t maxBytes)
    : budget_(budget), maxBytes_(maxBytes) {}

const std::optional<protocol::DocumentEntry>* CommittedDocuments::Find(
    const std::string& path) const {
    auto it = documents_.find(path);
    // Points into the map, so it is good until this path is forgotten or the table is cleared.
    return it == documents_.end() ? nullptr : &it->second.entry;
}

void CommittedDocuments::Remember(const std::string& path,
                                  std::optional<protocol::DocumentEntry> entry, std::size_t bytes) {
    Forget(path);
    // Too large to keep; the old entry is already gone, so the path becomes unknown, not stale.
    if (bytes > maxBytes_) return;
    std::size_t cost = bytes + path.size();
    // Forgetting is always safe (the file is read again), so a full table starts over.
    if (used_ + cost > budget_) Clear();
    used_ += cost;
    documents_.emplace(path, Known{std::move(entry), cost});
}

void CommittedDocuments::Clear() {
    documents_.clear();
    used_ = 0;
}

void CommittedDocuments::Forget(const std::string& path) {
    auto it = documents_.find(path);
    if (it == documents_.end()) return;
    used_ -= it->second.bytes;
    documents_.erase(it);
}

}  // namespace server
