/*
 * Tracks signed-in connections in two maps under one mutex: weak references per user in sign-in
 * order, and the user of each connection. Whatever Add evicts or TakeAll removes is returned for
 * the caller to end.
 */
#include "server/LiveUsers.hpp"

#include <algorithm>

namespace server {

std::shared_ptr<Client> LiveUsers::Add(const std::shared_ptr<Client>& client,
                                       const std::string& uid) {
    std::lock_guard lock(mutex_);
    // Must come before `held` is taken, since it may erase the `byUid_` entry that `held` refers
    // to; it also keeps a repeated sign-in from counting twice.
    RemoveLocked(*client);
    auto& held = byUid_[uid];
    std::erase_if(held, [](const std::weak_ptr<Client>& w) { return w.expired(); });
    std::shared_ptr<Client> oldest;
    if (maxPerUser_ > 0 && held.size() >= maxPerUser_) {
        // New connections go to the back, so with a cap of 2 and A, B held, adding C returns A.
        oldest = held.front().lock();
        held.erase(held.begin());
        if (oldest) uidOf_.erase(oldest.get());
    }
    held.push_back(client);
    uidOf_[client.get()] = uid;
    return oldest;
}

void LiveUsers::Remove(const Client& client) {
    std::lock_guard lock(mutex_);
    RemoveLocked(client);
}

void LiveUsers::RemoveLocked(const Client& client) {
    auto known = uidOf_.find(&client);
    if (known == uidOf_.end()) return;
    auto it = byUid_.find(known->second);
    uidOf_.erase(known);
    if (it == byUid_.end()) return;
    std::erase_if(it->second, [&](const std::weak_ptr<Client>& w) {
        auto c = w.lock();
        return !c || c.get() == &client;
    });
    if (it->second.empty()) byUid_.erase(it);
}

std::vector<std::shared_ptr<Client>> LiveUsers::TakeAll(const std::string& uid) {
    std::vector<std::shared_ptr<Client>> taken;
    std::lock_guard lock(mutex_);
    auto it = byUid_.find(uid);
    if (it == byUid_.end()) return taken;
    for (auto& w : it->second) {
        if (auto c = w.lock()) {
            uidOf_.erase(c.get());
            taken.push_back(std::move(c));
        }
    }
    byUid_.erase(it);
    return taken;
}

}  // namespace server
