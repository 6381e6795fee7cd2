/*
 * Routes push messages to live client connections by token. Two maps under one mutex mirror each
 * other, token to holders and client to token, so a client can be dropped without searching every
 * token. Clients are held weakly, so a registration does not keep a connection alive. Store
 * changes marked as challenges end up in the same delivery path as direct calls.
 */
#include "server/PushRouter.hpp"

#include "protocol/Push.hpp"

namespace server {

PushRouter::PushRouter(Store& store) : store_(store) {}

void PushRouter::Register(const std::shared_ptr<Client>& client, const std::string& token) {
    std::lock_guard lock(mutex_);
    // One token per connection: registering again replaces it, so repeats cost nothing.
    DropLocked(*client);
    auto& holders = byToken_[token];
    std::erase_if(holders, [](const std::weak_ptr<Client>& w) { return w.expired(); });
    holders.push_back(client);
    tokenOf_[client.get()] = token;
}

void PushRouter::Unregister(const Client& client) {
    std::lock_guard lock(mutex_);
    DropLocked(client);
}

// The caller must hold `mutex_`. A client with no token is left alone, so dropping twice does no
// harm.
void PushRouter::DropLocked(const Client& client) {
    auto held = tokenOf_.find(&client);
    if (held == tokenOf_.end()) return;
    // Looked up before the erase below, which destroys the token string that `held` refers to.
    auto it = byToken_.find(held->second);
    tokenOf_.erase(held);
    if (it == byToken_.end()) return;
    std::erase_if(it->second, [&](const std::weak_ptr<Client>& w) {
        auto c = w.lock();
        // Expired holders go too, which also covers a client already being destroyed, whose weak
        // pointer no longer locks.
        return !c || c.get() == &client;
    });
    if (it->second.empty()) byToken_.erase(it);
}

bool PushRouter::Deliver(const std::string& token, const protocol::Value& notification,
                         const protocol::Value& data) {
    // Strong references gathered under the lock keep the targets alive while the sends run after
    // its release.
    std::vector<std::shared_ptr<Client>> targets;
    {
        std::lock_guard lock(mutex_);
        auto it = byToken_.find(token);
        if (it == byToken_.end()) return false;
        for (auto& w : it->second) {
            if (auto c = w.lock()) targets.push_back(std::move(c));
        }
    }
    std::string message =
        protocol::Value{{"push", "message"}, {"notification", notification}, {"data", data}}.dump();
    for (auto& c : targets) c->Send(message);
    // True means a live holder was found, not that the message arrived.
    return !targets.empty();
}

void PushRouter::OnChanges(const std::vector<Change>& changes) {
    for (const auto& change : changes) {
        if (!change.challenge) continue;
        // Segment 1 is the user to notify and segment 3 the room sent along, so a challenge change
        // needs a path of at least four segments.
        const auto& s = change.path.Segments();
        auto user = store_.Get(*protocol::Path::Parse("users/" + s[1]));
        if (!user) continue;
        auto token = user->fields.find("NotificationToken");
        if (token == user->fields.end() || !token->is_string()) continue;
        protocol::Value notification{{"title", protocol::kChallengeTitle},
                                     {"body", protocol::kChallengeBody}};
        Deliver(token->get<std::string>(), notification, {{"roomId", s[3]}});
    }
}

}  // namespace server
