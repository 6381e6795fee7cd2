/*
 * Keeps the player's sign-in: the current user, the session token and its saved copy. Requests go
 * out over the shared connection, and their answers are posted to the main queue, where they
 * change State and then run the state-changed handlers. Callbacks hold State weakly, so an answer
 * arriving after the service is gone changes nothing in it. Sign-ins pass through the gate that
 * SignOut closes until its own answer arrives.
 */
#include "services/WsAuthService.hpp"

#include <map>
#include <utility>

#include "protocol/Message.hpp"

namespace services {

// Each field is checked for presence and type before it is read, so a missing or non-string one
// keeps its default: empty text, or none for facebookId.
AuthUser UserFromResponse(const Value& r) {
    AuthUser user;
    if (r.contains("uid") && r["uid"].is_string()) user.uid = r["uid"].get<std::string>();
    if (r.contains("name") && r["name"].is_string())
        user.displayName = r["name"].get<std::string>();
    if (r.contains("facebookId") && r["facebookId"].is_string())
        user.facebookId = r["facebookId"].get<std::string>();
    return user;
}

// Main-thread state, shared with the callbacks still in the queue.
struct WsAuthService::State {
    State(std::shared_ptr<ServiceConnection> c, SecretSlot s)
        : connection(std::move(c)), slot(std::move(s)) {}
    // Weak, so that State does not keep the connection alive.
    std::weak_ptr<ServiceConnection> connection;
    SecretSlot slot;
    std::optional<AuthUser> user;
    std::optional<std::string> token;
    bool refused = false;
    std::map<int, std::function<void()>> handlers;
    int nextId = 1;

    // Setting an equal user is silent. The new user is stored before the handlers run, so
    // CurrentUser already returns it to them.
    void SetUser(std::optional<AuthUser> next) {
        if (next == user) return;
        user = std::move(next);
        // Handlers may add or remove handlers while running; iterating over a copy keeps that from
        // invalidating the loop. They run in order of id.
        auto copy = handlers;
        for (auto& [id, handler] : copy) handler();
    }
    void Forget() {
        token.reset();
        slot.Clear();
        if (auto c = connection.lock()) c->SetSessionToken(std::nullopt);
    }
    // A remembered sign-in the service refused is kept aside: it may be the only key to a
    // guest's account (a server that lost its secret refuses every token).
    void Refused() {
        refused = true;
        token.reset();
        slot.SetAside("was refused by the service");
        if (auto c = connection.lock()) c->SetSessionToken(std::nullopt);
    }
    void Remember(const std::string& value) {
        token = value;
        slot.Save(value);
        if (auto c = connection.lock()) c->SetSessionToken(value);
    }
};

// state_ is built from connection_, so connection_ must be declared before it. With a saved token
// the session is resumed, and the user stays none until the answer is processed on the main queue.
WsAuthService::WsAuthService(std::shared_ptr<ServiceConnection> connection, SecretSlot remembered,
                             std::shared_ptr<SignOutGate> gate)
    : connection_(std::move(connection)),
      gate_(std::move(gate)),
      state_(std::make_shared<State>(connection_, std::move(remembered))) {
    state_->token = state_->slot.Load();
    if (!state_->token) return;
    std::weak_ptr<State> weak = state_;
    auto queue = connection_->MainQueue();
    connection_->ResumeSession(*state_->token, [weak, queue](const Value& r) {
        queue.Post([weak, r] {
            auto s = weak.lock();
            // Reconnects resume a session already signed in (or since signed out): only an
            // answer while signed out with a token counts.
            if (!s || s->user || !s->token) return;
            auto error = protocol::ResponseError(r);
            if (!error) return s->SetUser(UserFromResponse(r));
            // Other errors say nothing against the token itself, so it is kept and a later resume
            // can still succeed with it.
            if (error->code == protocol::codes::kInvalidToken ||
                error->code == protocol::codes::kTokenExpired)
                s->Refused();
        });
    });
}

std::optional<AuthUser> WsAuthService::CurrentUser() const {
    return state_->user;
}

// The handler is not called for the present state, only for later changes. Ids count up from 1 and
// are not reused after removal.
int WsAuthService::AddStateChanged(std::function<void()> handler) {
    int id = state_->nextId++;
    state_->handlers[id] = std::move(handler);
    return id;
}

void WsAuthService::RemoveStateChanged(int id) {
    state_->handlers.erase(id);
}

// Reports true when the ping's response carries no error.
void WsAuthService::CheckDependencies(std::function<void(bool)> done) {
    auto queue = connection_->MainQueue();
    connection_->Request("ping", Value::object(), [queue, done](const Value& r) {
        queue.Post([done, ok = !protocol::ResponseError(r)] { done(ok); });
    });
}

// Both kinds of sign-in come through here. The body waits inside the closure while a sign-out is
// unanswered; if the connection is gone by the time the gate opens, the request is dropped.
void WsAuthService::SignInWith(const char* op, Value body, SignInCallback done) {
    std::weak_ptr<State> weak = state_;
    auto queue = connection_->MainQueue();
    std::weak_ptr<ServiceConnection> connection = connection_;
    gate_->WhenClear([connection, op, body = std::move(body), weak, queue, done]() mutable {
        if (auto c = connection.lock()) c->Request(op, std::move(body), Answered(weak, queue, done));
    });
}

ServiceConnection::ResponseHandler WsAuthService::Answered(std::weak_ptr<State> weak,
                                                           engine::MainQueuePoster queue,
                                                           SignInCallback done) {
    return [weak, queue, done](const Value& r) {
        // The response is copied into the posted task because the reference belongs to the
        // connection's call, which ends before the task runs.
        queue.Post([weak, r, done] {
            Result<AuthUser> result{protocol::ResponseError(r), {}};
            auto s = weak.lock();
            if (result.Ok() && s) {
                result.value = UserFromResponse(r);
                // The token is stored before SetUser so that handlers reacting to the new user
                // make their requests with the session token already set on the connection. A
                // failed sign-in leaves the present user and token as they were.
                s->Remember(r.contains("token") && r["token"].is_string()
                                ? r["token"].get<std::string>()
                                : "");
                s->SetUser(result.value);
            }
            if (done) done(result);
        });
    };
}

void WsAuthService::SignInAnonymously(SignInCallback done) {
    SignInWith("auth.anonymous", Value::object(), std::move(done));
}

void WsAuthService::SignInWithSocialToken(const std::string& accessToken, SignInCallback done) {
    SignInWith("auth.social", {{"accessToken", accessToken}}, std::move(done));
}

// Reading clears the flag, so each refusal is reported once.
bool WsAuthService::TakeRefusedSignIn() {
    return std::exchange(state_->refused, false);
}

// Signs out locally without waiting for the service. The gate closes before the request is sent
// and before SetUser runs the handlers, so a handler that signs in again at once is held until the
// answer.
void WsAuthService::SignOut() {
    state_->Forget();
    gate_->SignOutSent();
    std::weak_ptr<SignOutGate> gate = gate_;
    auto queue = connection_->MainQueue();
    // The response's content is ignored: an error counts as an answer too, otherwise waiting
    // sign-ins would stay held. After two sign-outs the gate needs both answers.
    connection_->Request("auth.signOut", Value::object(), [gate, queue](const Value&) {
        queue.Post([gate] {
            if (auto g = gate.lock()) g->SignOutAnswered();
        });
    });
    state_->SetUser(std::nullopt);
}

}  // namespace services
