#include "server/RoomCreators.hpp"

#include "server/RoomRules.hpp"

namespace server {

std::optional<std::string> RecordCreator(const std::optional<protocol::DocumentEntry>& record) {
    if (!record) return std::nullopt;
    auto it = record->fields.find("creator");
    if (it == record->fields.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

RoomCreators::RoomCreators(RecordReader read, std::size_t capacity)
    : read_(std::move(read)), capacity_(capacity) {}

std::optional<std::string> RoomCreators::Find(const std::string& roomId) {
    {
        std::lock_guard lock(mutex_);
        auto known = creators_.find(roomId);
        if (known != creators_.end()) return known->second;
    }
    // A room without a record yet is not remembered: the commit that creates it tells.
    auto creator = RecordCreator(read_(roomId));
    if (creator) Remember(roomId, *creator);
    return creator;
}

void RoomCreators::Learn(const std::vector<Change>& changes) {
    for (const auto& change : changes) {
        const auto& s = change.path.Segments();
        if (s.size() != 2 || s[0] != RoomRules::kRecords || !change.fields) continue;
        if (auto creator = RecordCreator(protocol::DocumentEntry{s[1], *change.fields, 0}))
            Remember(s[1], *creator);
    }
}

void RoomCreators::Remember(const std::string& roomId, const std::string& creator) {
    std::lock_guard lock(mutex_);
    // Forgetting is always safe (the record is read again), so a full table starts over.
    if (creators_.size() >= capacity_ && !creators_.contains(roomId)) creators_.clear();
    creators_.insert_or_assign(roomId, creator);
}

}  // namespace server
