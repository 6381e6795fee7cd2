/*
 * Logs in to social accounts over the service connection and remembers the resulting access token
 * across runs. Login, sign-up and password change share one path: Account waits for the sign-out
 * gate and sends the request, and Answered turns the response into a token. The token is stored,
 * in memory and in the secret slot, only on the main queue, just before the caller's callback
 * runs. Logging out is local and sends nothing, and pictures come over plain HTTP requests
 * instead.
 */
#include "services/WsSocialKit.hpp"

#include "protocol/Message.hpp"

namespace services {

struct WsSocialKit::State {
    explicit State(SecretSlot s) : slot(std::move(s)) {}
    SecretSlot slot;
    // Having no value means logged out; IsLoggedIn tests nothing else.
    std::optional<AccessToken> token;
};

namespace {

// The keys must match those TokenFromJson reads, or a saved login would be lost at the next start.
Value TokenToJson(const AccessToken& t) {
    return Value{{"id", t.userId},
                 {"accessToken", t.tokenString},
                 {"permissions", t.permissions},
                 {"name", t.name},
                 {"handle", t.handle}};
}

// Reads both the saved token and a login answer. Only "id" and "accessToken" are required, and the
// other fields fall back to empty. Permissions that are not strings are dropped, so ["a", 3] gives
// just "a".
std::optional<AccessToken> TokenFromJson(const Value& j) {
    if (!j.is_object() || !j.contains("id") || !j["id"].is_string() || !j.contains("accessToken") ||
        !j["accessToken"].is_string())
        return std::nullopt;
    AccessToken t{j["id"].get<std::string>(), j["accessToken"].get<std::string>(), {}, {}, {}};
    if (j.contains("name") && j["name"].is_string()) t.name = j["name"].get<std::string>();
    if (j.contains("handle") && j["handle"].is_string()) t.handle = j["handle"].get<std::string>();
    if (j.contains("permissions") && j["permissions"].is_array()) {
        for (const auto& p : j["permissions"]) {
            if (p.is_string()) t.permissions.push_back(p.get<std::string>());
        }
    }
    return t;
}

}  // namespace

WsSocialKit::WsSocialKit(std::shared_ptr<ServiceConnection> connection, SecretSlot remembered,
                         std::shared_ptr<SignOutGate> gate)
    : connection_(std::move(connection)),
      gate_(std::move(gate)),
      state_(std::make_shared<State>(std::move(remembered))) {
    // Parsing runs with exceptions off: damaged text gives a value that is not an object,
    // TokenFromJson rejects it, and the kit starts logged out.
    if (auto saved = state_->slot.Load())
        state_->token = TokenFromJson(Value::parse(*saved, nullptr, false));
}

void WsSocialKit::Init(std::function<void()> onInit, std::function<void(bool)>) {
    // Set before the callback is posted, so onInit already finds the kit initialized. The second
    // callback is not used.
    initialized_ = true;
    connection_->MainQueue().Post([onInit] {
        if (onInit) onInit();
    });
}

bool WsSocialKit::IsLoggedIn() const {
    return state_->token.has_value();
}

std::optional<AccessToken> WsSocialKit::CurrentAccessToken() const {
    return state_->token;
}

void WsSocialKit::LogOut() {
    state_->token.reset();
    state_->slot.Clear();
}

void WsSocialKit::LogIn(const std::string& handle, const std::string& password,
                        std::vector<std::string> permissions, TokenCallback done) {
    Account("social.login", {{"handle", handle}, {"password", password}}, std::move(permissions),
            std::move(done));
}

// No permissions are passed, so the token of a new account starts with an empty list.
void WsSocialKit::SignUp(const std::string& handle, const std::string& displayName,
                         const std::string& password, TokenCallback done) {
    Account("social.signUp", {{"handle", handle}, {"name", displayName}, {"password", password}},
            {}, std::move(done));
}

void WsSocialKit::ChangePassword(const std::string& handle, const std::string& password,
                                 const std::string& newPassword, TokenCallback done) {
    // Answered overwrites the new token's permissions with the list it is given, so the current
    // ones are carried over here. When logged out the list is empty.
    auto permissions = state_->token ? state_->token->permissions : std::vector<std::string>{};
    Account("social.changePassword",
            {{"handle", handle}, {"password", password}, {"newPassword", newPassword}},
            std::move(permissions), std::move(done));
}

// The permissions are not added to the request; they are only passed on to be recorded in the
// token. The connection is held weakly so that a request waiting at the gate does not keep it
// alive.
void WsSocialKit::Account(const char* op, Value body, std::vector<std::string> permissions,
                          TokenCallback done) {
    std::weak_ptr<State> weak = state_;
    auto queue = connection_->MainQueue();
    std::weak_ptr<ServiceConnection> connection = connection_;
    gate_->WhenClear([connection, op, body = std::move(body), weak, queue, permissions,
                      done]() mutable {
        if (auto c = connection.lock())
            c->Request(op, std::move(body), Answered(weak, queue, permissions, done));
    });
}

ServiceConnection::ResponseHandler WsSocialKit::Answered(std::weak_ptr<State> weak,
                                                         engine::MainQueuePoster queue,
                                                         std::vector<std::string> permissions,
                                                         TokenCallback done) {
    return [weak, queue, permissions, done](const Value& r) {
        Result<AccessToken> result{protocol::ResponseError(r), {}};
        if (result.Ok()) {
            Value login = r;
            // The user id comes from "socialId" and replaces any "id" the answer has of its own:
            // {"id": 7, "socialId": "s1"} gives "s1". If "socialId" is absent the id becomes null,
            // which TokenFromJson rejects.
            login["id"] = r.contains("socialId") ? r["socialId"] : Value();
            auto token = TokenFromJson(login);
            if (token) {
                token->permissions = permissions;
                result.value = *token;
            } else {
                // Setting the error makes the result fail, so the posted step below stores
                // nothing.
                result.error =
                    protocol::Error{protocol::codes::kInternal, "malformed login answer"};
            }
        }
        queue.Post([weak, done, result] {
            // A failed attempt leaves the earlier token in place. On success the token is stored
            // first, so the callback can already read it through CurrentAccessToken.
            if (auto s = weak.lock(); s && result.Ok()) {
                s->token = result.value;
                s->slot.Save(TokenToJson(result.value).dump());
            }
            if (done) done(result);
        });
    };
}

void WsSocialKit::DownloadPicture(const std::string& userId,
                                  std::function<void(Result<std::string>)> done) {
    auto queue = connection_->MainQueue();
    connection_->HttpGet(
        "/" + userId + "/picture?type=large", [queue, done](int status, std::string body) {
            Result<std::string> result;
            // Only 200 delivers the body. Status 0 is reported as unavailable, and every other
            // status, 404 and 500 alike, as not found.
            if (status == 200) {
                result.value = std::move(body);
            } else {
                result.error = protocol::Error{
                    status == 0 ? protocol::codes::kUnavailable : protocol::codes::kNotFound,
                    "picture not available"};
            }
            queue.Post([done, result = std::move(result)] { done(result); });
        });
}

}  // namespace services
