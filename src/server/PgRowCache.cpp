/*
 * Keeps rows in a list ordered by use, with a map from path to list position and a running byte
 * total, all changed together under one mutex. Offer and Replace share Store, which swaps in the
 * new row and then evicts from the back until the total fits.
 */
#include "server/PgRowCache.hpp"

namespace server {
namespace {

// Map and list nodes, the path twice and the parsed document's own overhead.
constexpr std::size_t kSlotOverhead = 256;

}  // namespace

PgRowCache::PgRowCache(std::size_t budgetBytes) : budget_(budgetBytes) {}

std::optional<PgRowCache::Known> PgRowCache::Find(const std::string& path) {
    std::lock_guard lock(mutex_);
    auto it = byPath_.find(path);
    if (it == byPath_.end()) return std::nullopt;
    // Moving a node by splice leaves its iterator valid, so the map needs no update.
    recent_.splice(recent_.begin(), recent_, it->second);
    return it->second->known;
}

void PgRowCache::Offer(const std::string& path, Known known, std::size_t bytes) {
    Store(path, std::move(known), bytes, true);
}

void PgRowCache::Replace(const std::string& path, Known known, std::size_t bytes) {
    Store(path, std::move(known), bytes, false);
}

void PgRowCache::Store(const std::string& path, Known known, std::size_t bytes, bool onlyNewer) {
    std::lock_guard lock(mutex_);
    std::size_t size = bytes + 2 * path.size() + kSlotOverhead;
    if (auto it = byPath_.find(path); it != byPath_.end()) {
        if (onlyNewer && it->second->known.version > known.version) return;
        Drop(it->second);
    }
    // The older row is already gone, so an oversized one leaves its path unknown rather than
    // outdated.
    if (size > budget_) return;
    recent_.push_front(Slot{path, std::move(known), size});
    byPath_[path] = recent_.begin();
    bytes_ += size;
    while (bytes_ > budget_) Drop(std::prev(recent_.end()));
}

void PgRowCache::Clear() {
    std::lock_guard lock(mutex_);
    recent_.clear();
    byPath_.clear();
    bytes_ = 0;
}

void PgRowCache::Drop(std::list<Slot>::iterator slot) {
    bytes_ -= slot->bytes;
    // The path lives in the list node, so the map entry has to go first.
    byPath_.erase(slot->path);
    recent_.erase(slot);
}

}  // namespace server
