#include "server/CommittedDocuments.hpp"

namespace server {

CommittedDocuments::CommittedDocuments(std::size_t capacity, std::size_t maxBytes)
    : capacity_(capacity), maxBytes_(maxBytes) {}

const std::optional<protocol::DocumentEntry>* CommittedDocuments::Find(
    const std::string& path) const {
    auto it = documents_.find(path);
    return it == documents_.end() ? nullptr : &it->second;
}

void CommittedDocuments::Remember(const std::string& path,
                                  std::optional<protocol::DocumentEntry> entry, std::size_t bytes) {
    if (bytes > maxBytes_) {
        documents_.erase(path);
        return;
    }
    // Forgetting is always safe (the file is read again), so a full table starts over.
    if (documents_.size() >= capacity_ && !documents_.contains(path)) documents_.clear();
    documents_.insert_or_assign(path, std::move(entry));
}

}  // namespace server
