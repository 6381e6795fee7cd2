#include "services/WsPushMessaging.hpp"

#include <map>
#include <utility>

#include "protocol/Message.hpp"

namespace services {

PushMessage PushMessageFromWire(const Value& push) {
    PushMessage message;
    auto text = [](const Value& map, const char* key) -> std::optional<std::string> {
        if (!map.is_object() || !map.contains(key) || !map[key].is_string()) return std::nullopt;
        return map[key].get<std::string>();
    };
    if (auto n = push.find("notification"); n != push.end()) {
        message.title = text(*n, "title");
        message.body = text(*n, "body");
    }
    message.link = text(push, "link");
    if (auto d = push.find("data"); d != push.end() && d->is_object()) {
        for (const auto& [key, value] : d->items())
            message.data[key] = value.is_string() ? value.get<std::string>() : value.dump();
    }
    return message;
}

struct WsPushMessaging::State {
    explicit State(SecretSlot s) : slot(std::move(s)) {}
    SecretSlot slot;
    std::map<int, std::function<void(std::string)>> tokenHandlers;
    std::map<int, std::function<void(PushMessage)>> messageHandlers;
    std::optional<std::string> token;
    int nextId = 1;
};

WsPushMessaging::WsPushMessaging(std::shared_ptr<ServiceConnection> connection,
                                 SecretSlot remembered)
    : connection_(std::move(connection)), state_(std::make_shared<State>(std::move(remembered))) {
    state_->token = state_->slot.Load();
    std::weak_ptr<State> weak = state_;
    auto send = connection_->IoSender();
    auto queue = connection_->MainQueue();
    connection_->OnPushMessage([weak, queue](const Value& push) {
        queue.Post([weak, message = PushMessageFromWire(push)] {
            auto s = weak.lock();
            if (!s) return;
            auto copy = s->messageHandlers;
            for (auto& [id, handler] : copy) handler(message);
        });
    });
    // The token the service last confirmed, kept on the I/O thread so that every sign-in
    // registers it again instead of asking for a new one.
    auto registration = std::make_shared<Registration>();
    registration->token = state_->token;
    connection_->AddSessionHandler(
        [weak, send, queue, registration] { Register(send, registration, weak, queue); });
}

void WsPushMessaging::Register(const ServiceConnection::Sender& send,
                               const std::shared_ptr<Registration>& registration,
                               const std::weak_ptr<State>& weak, engine::MainQueuePoster queue) {
    // One registration at a time: the service keeps one token per connection, so a second
    // request sent before the first is answered would ask for a token that replaces the
    // one the first answer hands out.
    if (registration->inFlight) {
        registration->again = true;
        return;
    }
    registration->inFlight = true;
    Value body = Value::object();
    if (registration->token) body["token"] = *registration->token;
    send("push.register", body, [send, weak, queue, registration](const Value& r) {
        registration->inFlight = false;
        auto error = protocol::ResponseError(r);
        if (error && error->code == protocol::codes::kPermissionDenied && registration->token) {
            // The remembered token belongs to the user signed in before: ask for a new one.
            registration->token.reset();
            return Register(send, registration, weak, queue);
        }
        if (!error && r.contains("token") && r["token"].is_string()) {
            registration->token = r["token"].get<std::string>();
            Announce(weak, queue, *registration->token);
        }
        if (std::exchange(registration->again, false)) Register(send, registration, weak, queue);
    });
}

void WsPushMessaging::Announce(const std::weak_ptr<State>& weak, engine::MainQueuePoster queue,
                               std::string token) {
    queue.Post([weak, token = std::move(token)] {
        auto s = weak.lock();
        if (!s) return;
        if (s->token != token) s->slot.Save(token);
        s->token = token;
        auto copy = s->tokenHandlers;
        for (auto& [id, handler] : copy) handler(token);
    });
}

int WsPushMessaging::AddTokenReceived(std::function<void(std::string)> handler) {
    int id = state_->nextId++;
    state_->tokenHandlers[id] = std::move(handler);
    return id;
}

int WsPushMessaging::AddMessageReceived(std::function<void(PushMessage)> handler) {
    int id = state_->nextId++;
    state_->messageHandlers[id] = std::move(handler);
    return id;
}

void WsPushMessaging::RemoveHandler(int id) {
    state_->tokenHandlers.erase(id);
    state_->messageHandlers.erase(id);
}

void WsPushMessaging::RequestPermission(std::function<void(bool)> done) {
    // Messages arrive inside the game's own connection; there is nothing to grant.
    connection_->MainQueue().Post([done] { done(true); });
}

}  // namespace services
