// Sign-in, the local social-network identity and push registration: DocumentService's
// connection-level operations.
#include <algorithm>
#include <cctype>

#include "server/DocumentService.hpp"

namespace server {

using protocol::Error;
using protocol::Value;
namespace codes = protocol::codes;

namespace {

std::optional<std::string> CleanName(const std::string& raw) {
    auto begin =
        std::find_if_not(raw.begin(), raw.end(), [](unsigned char c) { return std::isspace(c); });
    auto end = std::find_if_not(raw.rbegin(), raw.rend(), [](unsigned char c) {
                   return std::isspace(c);
               }).base();
    if (begin >= end) return std::nullopt;
    std::string name(begin, end);
    if (name.size() > 64 || !protocol::IsValidUtf8(name)) return std::nullopt;
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7f) return std::nullopt;
    }
    return name;
}

// Built by insertion: GCC 12 misreads `"a" + std::string` in optimised builds (-Wrestrict).
std::string Prefixed(char prefix, std::string id) {
    id.insert(id.begin(), prefix);
    return id;
}

bool IsHexToken(const std::string& token) {
    return token.size() == 32 && std::all_of(token.begin(), token.end(), [](unsigned char c) {
               return std::isdigit(c) || (c >= 'a' && c <= 'f');
           });
}

}  // namespace

Value DocumentService::SocialLogin(const std::string& rawName) const {
    auto name = CleanName(rawName);
    if (!name) return nullptr;
    std::string key = *name;
    std::transform(key.begin(), key.end(), key.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    // The same entered name is the same social identity on every device.
    std::string id = std::to_string(
        std::stoull(signer_.KeyedDigest("social:" + key).substr(0, 14), nullptr, 16));
    std::string token =
        signer_.Issue("social", Value{{"fb", id}, {"name", *name}}, config_.socialTtlSeconds);
    return Value{{"id", id}, {"name", *name}, {"accessToken", token}};
}

void DocumentService::HandleAuth(const std::shared_ptr<Client>& client,
                                 const protocol::Request& request, const Reply& reply) {
    const std::string& op = request.op;
    Error error;
    auto issue = [&](ClientIdentity identity) {
        Value claims{{"uid", *identity.uid}, {"name", identity.name}};
        if (identity.facebookId) claims["fb"] = *identity.facebookId;
        std::string token = signer_.Issue("session", claims, config_.sessionTtlSeconds);
        client->SetIdentity(identity);
        Value out{{"uid", *identity.uid}, {"name", identity.name}, {"token", token}};
        out["facebookId"] = identity.facebookId ? Value(*identity.facebookId) : Value(nullptr);
        reply(out);
    };
    if (op == "auth.anonymous")
        return issue(ClientIdentity{Prefixed('a', RandomHex(13)), "", std::nullopt});
    if (op == "auth.social" || op == "auth.resume") {
        bool social = op == "auth.social";
        auto token = protocol::RequireString(request.body, social ? "accessToken" : "token", error);
        if (!token) return reply(error);
        auto claims = signer_.Verify(*token, social ? "social" : "session");
        if (auto* e = std::get_if<Error>(&claims)) return reply(*e);
        const Value& c = std::get<Value>(claims);
        std::string name =
            c.contains("name") && c["name"].is_string() ? c["name"].get<std::string>() : "";
        std::optional<std::string> fb;
        if (c.contains("fb") && c["fb"].is_string()) fb = c["fb"].get<std::string>();
        if (social) {
            if (!fb) return reply(Error{codes::kInvalidToken, "token is not valid"});
            return issue(ClientIdentity{
                Prefixed('f', signer_.KeyedDigest("uid:" + *fb).substr(0, 27)), name, fb});
        }
        if (!c.contains("uid") || !c["uid"].is_string())
            return reply(Error{codes::kInvalidToken, "token is not valid"});
        ClientIdentity identity{c["uid"].get<std::string>(), name, fb};
        client->SetIdentity(identity);
        Value out{{"uid", *identity.uid},
                  {"name", name},
                  {"facebookId", fb ? Value(*fb) : Value(nullptr)}};
        return reply(out);
    }
    if (op == "auth.signOut") {
        // A signed-out connection keeps nothing that was granted to the user.
        hub_.RemoveAll(*client);
        push_.Unregister(*client);
        client->SetIdentity({});
        return reply(Value::object());
    }
    if (op == "social.login") {
        auto name = protocol::RequireString(request.body, "name", error);
        if (!name) return reply(error);
        Value login = SocialLogin(*name);
        if (login.is_null())
            return reply(Error{codes::kInvalidArgument, "a name of 1 to 64 printable characters"});
        // "id" is the envelope's request id on the socket.
        login["socialId"] = login["id"];
        login.erase("id");
        return reply(login);
    }
    if (op == "push.register") {
        std::string token;
        if (auto it = request.body.find("token"); it != request.body.end() && !it->is_null()) {
            if (!it->is_string() || !IsHexToken(it->get<std::string>()))
                return reply(Error{codes::kInvalidArgument,
                                   "\"token\" must be a token this service issued"});
            token = it->get<std::string>();
        } else {
            token = RandomHex(16);
        }
        push_.Register(client, token);
        return reply(Value{{"token", token}});
    }
    reply(Error{codes::kUnknownOp, "unknown op \"" + op.substr(0, 64) + "\""});
}

}  // namespace server
