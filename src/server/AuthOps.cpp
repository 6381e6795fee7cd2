// Sign-in, the local social network's accounts and push registration: DocumentService's
// connection-level operations.
#include <openssl/crypto.h>

#include <algorithm>
#include <cctype>

#include "protocol/Account.hpp"
#include "base/Log.hpp"
#include "server/DocumentService.hpp"

namespace server {

using protocol::Error;
using protocol::Value;
namespace codes = protocol::codes;

namespace {

// Length in hex digits of each half of a push token, nonce and digest, so a whole token has 64.
constexpr std::size_t kPushNonceHex = 32;

// Built by insertion: GCC 12 misreads `"a" + std::string` in optimised builds (-Wrestrict).
std::string Prefixed(char prefix, std::string id) {
    id.insert(id.begin(), prefix);
    return id;
}

// Accepts lower-case digits only, and also an empty text; the caller checks the length first.
bool IsHex(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](unsigned char c) { return std::isdigit(c) || (c >= 'a' && c <= 'f'); });
}

// A missing claim and one of another type both read as "". For "gen" that equals the generation of
// a user who was never revoked.
std::string StringClaim(const Value& claims, const char* key) {
    auto it = claims.find(key);
    return it != claims.end() && it->is_string() ? it->get<std::string>() : "";
}

Error Revoked() {
    return Error{codes::kInvalidToken, "token was revoked"};
}

}  // namespace

// The token proves its own origin: the nonce stands in front in the clear, and the 32 digits after
// it are a keyed digest over user id and nonce. HandlePushRegister can therefore check a token by
// computing it again, without a stored list.
std::string DocumentService::PushToken(const std::string& uid, const std::string& nonce) const {
    return nonce + signer_.KeyedDigest("push:" + uid + ":" + nonce).substr(0, kPushNonceHex);
}

// Serves the three "social." operations. The order is from cheap to costly: argument types,
// handle, password rules, rate limits, and only then the queue for hashing. `address` is part of
// the rate-limit keys.
void DocumentService::SocialRequest(const std::string& op, const Value& args,
                                    const std::string& address, const Reply& reply) {
    auto text = [&](const char* key) -> std::optional<std::string> {
        auto it = args.find(key);
        if (it == args.end() || !it->is_string()) return std::nullopt;
        return it->get<std::string>();
    };
    auto handle = text("handle"), password = text("password");
    auto missing = [&](const char* what) {
        reply(Error{codes::kInvalidArgument, std::string("\"") + what + "\" must be a string"});
    };
    // Unknown operations are turned away first, so the code below can treat whatever is neither a
    // sign-up nor a log-in as a password change.
    if (op != "social.signUp" && op != "social.login" && op != "social.changePassword")
        return reply(UnknownOp(op));
    if (!handle) return missing("handle");
    if (!password) return missing("password");
    // Checked before any work or key: nothing a stranger sends is kept at its own size.
    auto canonical = protocol::CleanHandle(*handle);
    if (!canonical) return reply(protocol::BadHandle());
    bool signUp = op == "social.signUp";
    if (auto bad = protocol::CheckPassword(*password)) {
        // No account has such a password: a log-in answers as for any wrong one, unhashed.
        if (signUp) return reply(*bad);
        // Has to stay the same text and code as the refusal in Accounts, or the answers could be
        // told apart.
        return reply(Error{codes::kInvalidCredentials, "handle or password is wrong"});
    }
    auto name = text("name"), next = text("newPassword");
    if (signUp && !name) return missing("name");
    if (op == "social.changePassword" && !next) return missing("newPassword");
    // Sign-ups draw on two budgets, a short one and an hourly one; log-ins and password changes
    // share the log-in budget, since both test a password.
    if (signUp) {
        if (auto limited = Limit(RateLimit::SignUp, address)) return reply(*limited);
        if (auto limited = Limit(RateLimit::SignUpHourly, address)) return reply(*limited);
    } else if (auto limited = Limit(RateLimit::LogIn, address)) {
        return reply(*limited);
    }
    // A guess is charged before it is hashed, to the account from this address and to the
    // account from everywhere (a slower budget); a right password gets its charge back.
    std::string account = "account:" + *canonical, fromHere = account + "@" + address;
    // The keys use the cleaned handle, so different spellings of one handle share a budget. For
    // the handle "ann" they are "account:ann@" plus the address, and "account:ann".
    if (!signUp) {
        if (auto wait = limiter_.TakeAll(
                {{RateLimit::FailedLogIn, fromHere}, {RateLimit::FailedLogInAnywhere, account}}))
            return reply(RateLimited(RateLimit::FailedLogIn, *wait));
    }
    // Only invalid credentials keep the charge. Success gives it back, and so do a full queue, a
    // stopping server or a conflict, as those say nothing about the password. The handler runs
    // after this call has returned, so it holds copies.
    Reply counted = [this, reply, account, fromHere](std::variant<Value, Error> result) {
        auto* failed = std::get_if<Error>(&result);
        if (!failed || failed->code != codes::kInvalidCredentials) {
            limiter_.Give(RateLimit::FailedLogIn, fromHere);
            limiter_.Give(RateLimit::FailedLogInAnywhere, account);
        }
        reply(std::move(result));
    };
    if (op == "social.login") return accounts_.LogIn(*canonical, *password, counted);
    // Takes the plain reply: no guess was charged for a sign-up, so there is nothing to give back.
    if (signUp) return accounts_.SignUp(*canonical, *name, *password, reply);
    return accounts_.ChangePassword(*canonical, *password, *next, counted);
}

// Moves the connection from its earlier user, if any, to `identity`, whose uid must be set.
// Signing in again as the same user keeps subscriptions and push registration and only refreshes
// the identity.
void DocumentService::SignIn(const std::shared_ptr<Client>& client, ClientIdentity identity) {
    auto before = client->Identity().uid;
    if (before != identity.uid) {
        // Add hands back a connection when the user has more than the configured number; that one
        // is ended, so the newest sign-in succeeds.
        if (auto oldest = live_.Add(client, *identity.uid)) {
            metrics_.LimitHit("connections_per_user",
                              std::to_string(config_.maxConnectionsPerUser) +
                                  " connections signed in as one user; the oldest was closed");
            EndSession(oldest);
        }
    }
    // What was granted to another user on this connection goes with that user.
    if (before && before != identity.uid) {
        hub_.RemoveAll(*client);
        push_.Unregister(*client);
    }
    signedIn_.Change(client, before, identity.uid);
    // Comes last because the identity is moved from here, and the steps above still read its uid.
    client->SetIdentity(std::move(identity));
}

// Handles the operations that set or use a connection's identity. The sign-in branches end in
// `answer`, directly or through `issue`. Both lambdas capture by reference and may only run during
// this call; what outlives it, such as the callbacks given to Accounts, copies what it needs.
void DocumentService::HandleAuth(const std::shared_ptr<Client>& client,
                                 const protocol::Request& request, const Reply& reply) {
    const std::string& op = request.op;
    Error error;
    auto answer = [&](const ClientIdentity& identity, std::optional<std::string> token) {
        Value out{{"uid", *identity.uid}, {"name", identity.name}};
        out["facebookId"] = identity.facebookId ? Value(*identity.facebookId) : Value(nullptr);
        if (token) out["token"] = *token;
        // The identity is set before the reply goes out, so a request sent on receipt of the
        // answer already runs as the new user.
        SignIn(client, identity);
        reply(out);
    };
    // The session token carries the generation it was issued under; a later resume compares it
    // with the stored one.
    auto issue = [&](const ClientIdentity& identity, const std::string& generation) {
        Value claims{{"uid", *identity.uid}, {"name", identity.name}, {"gen", generation}};
        if (identity.facebookId) claims["fb"] = *identity.facebookId;
        if (identity.handle) claims["handle"] = *identity.handle;
        answer(identity, signer_.Issue("session", claims, config_.sessionTtlSeconds));
    };
    const std::string& address = client->Address();
    if (op == "auth.anonymous") {
        if (auto limited = Limit(RateLimit::SignUp, address)) return reply(*limited);
        if (auto limited = Limit(RateLimit::SignUpHourly, address)) return reply(*limited);
        // Thirteen random bytes give "a" and 26 hex digits. The ids of new accounts begin with
        // "f", so the two kinds cannot collide.
        ClientIdentity anonymous{Prefixed('a', RandomHex(13)), "", std::nullopt, std::nullopt};
        base::Log("signed in new anonymous user " + *anonymous.uid);
        // A new user has no generation record, which reads as "", so the token matches until the
        // first revocation.
        return issue(anonymous, "");
    }
    if (op == "auth.social" || op == "auth.resume") {
        bool social = op == "auth.social";
        // A valid resume is a reconnect, not a log-in: players behind one address reconnect
        // together after an outage. Only refused resumes spend the address's log-in budget.
        auto refuse = [&](Error e) {
            // The social sign-in has already paid through Limit, so only a refused resume is
            // charged here, and only when the address is known.
            if (!social && !address.empty()) limiter_.Take(RateLimit::LogIn, address);
            reply(std::move(e));
        };
        if (social) {
            if (auto limited = Limit(RateLimit::LogIn, address)) return reply(*limited);
        } else if (auto wait =
                       address.empty() ? std::nullopt : limiter_.Wait(RateLimit::LogIn, address)) {
            return reply(RateLimited(RateLimit::LogIn, *wait));
        }
        auto token = protocol::RequireString(request.body, social ? "accessToken" : "token", error);
        if (!token) return refuse(error);
        // The kind is part of the check: a social token cannot be used to resume, nor a session
        // token to sign in.
        auto verified = signer_.Verify(*token, social ? "social" : "session");
        if (auto* e = std::get_if<Error>(&verified)) return refuse(*e);
        const Value& c = std::get<Value>(verified);
        std::string fb = StringClaim(c, "fb");
        std::string uid = social ? accounts_.UidOf(c) : StringClaim(c, "uid");
        if (uid.empty()) return refuse(Error{codes::kInvalidToken, "token is not valid"});
        // A ban also revokes the user's tokens, so only a sign-in with the account can meet it.
        if (social && store_.Get(BanPath(uid))) {
            base::Log("refused the sign-in of banned user " + uid);
            return refuse(Error{codes::kPermissionDenied, "this user is banned"});
        }
        // A sign-out or a password change since the token was issued revokes it.
        std::string generation = accounts_.Generation(uid);
        // A plain comparison for equality, so a token without "gen" still works for a user without
        // a generation record and stops working at the first revocation.
        if (StringClaim(c, "gen") != generation) return refuse(Revoked());
        std::string handle = StringClaim(c, "handle");
        ClientIdentity identity{uid, StringClaim(c, "name"),
                                fb.empty() ? std::nullopt : std::optional(fb),
                                handle.empty() ? std::nullopt : std::optional(handle)};
        if (social) {
            base::Log("signed in user " + uid + " with its account");
            // The short way from account to connection: the social token is exchanged for a
            // session token with the same generation.
            return issue(identity, generation);
        }
        // No new token is issued on a resume, so the client keeps the one it has and its lifetime
        // is not extended.
        return answer(identity, std::nullopt);
    }
    if (op == "auth.signOut") {
        // Read before the identity is cleared, as both the bookkeeping and the revocation need it.
        auto uid = client->Identity().uid;
        // A signed-out connection keeps nothing that was granted to the user.
        hub_.RemoveAll(*client);
        push_.Unregister(*client);
        live_.Remove(*client);
        signedIn_.Change(client, uid, std::nullopt);
        client->SetIdentity({});
        // Signing out without being signed in succeeds and revokes nothing.
        if (!uid) return reply(Value::object());
        // Revokes the user's tokens on other devices too. The connection is already signed out
        // here, so a failed commit is reported but does not restore the identity.
        return accounts_.Revoke(*uid, [reply](std::optional<Error> failed) {
            if (failed) return reply(*failed);
            reply(Value::object());
        });
    }
    if (op == "social.changePassword" && client->Identity().uid) {
        // The connection that changes its own user's password proved it knows it: it stays,
        // and gets its answer, while the user's other connections end.
        auto uid = *client->Identity().uid;
        // Must come before the change is committed, so that ending the user's live connections
        // does not reach this one.
        live_.Remove(*client);
        return SocialRequest(op, request.body, address,
                             [this, client, uid, reply](std::variant<Value, Error> result) {
                                 // Hashing takes a while, and the connection may have signed out
                                 // or switched users meanwhile; it is listed again only if it
                                 // still belongs to the same user. This happens whether the change
                                 // succeeded or failed.
                                 if (client->Identity().uid == uid) {
                                     if (auto oldest = live_.Add(client, uid)) EndSession(oldest);
                                 }
                                 reply(std::move(result));
                             });
    }
    // Matches the prefix only; SocialRequest itself refuses unknown names. A password change on a
    // connection without a user also comes this way.
    if (op.rfind("social.", 0) == 0) return SocialRequest(op, request.body, address, reply);
    if (op == "push.register") {
        if (auto limited = Limit(RateLimit::PushRegistration, UserKey(*client)))
            return reply(*limited);
        return HandlePushRegister(client, request, reply);
    }
    reply(UnknownOp(op));
}

// Without a token a new one is made; with one, the client registers again under the token it kept,
// provided it belongs to the signed-in user.
void DocumentService::HandlePushRegister(const std::shared_ptr<Client>& client,
                                         const protocol::Request& request, const Reply& reply) {
    auto uid = client->Identity().uid;
    if (!uid) return reply(Error{codes::kUnauthenticated, "sign in first"});
    std::string token;
    if (auto it = request.body.find("token"); it != request.body.end() && !it->is_null()) {
        if (!it->is_string() || it->get<std::string>().size() != 2 * kPushNonceHex ||
            !IsHex(it->get<std::string>()))
            return reply(
                Error{codes::kInvalidArgument, "\"token\" must be a token this service issued"});
        token = it->get<std::string>();
        // Computed from the current user and the nonce inside the token. A token issued to someone
        // else has a digest over another user id and does not match.
        std::string expected = PushToken(*uid, token.substr(0, kPushNonceHex));
        // Compares in constant time, so the time taken does not show how many digits agree. It
        // needs equal lengths, which the size check above ensures: 32 digits of nonce and 32 of
        // digest on both sides.
        if (CRYPTO_memcmp(expected.data(), token.data(), token.size()) != 0)
            return reply(Error{codes::kPermissionDenied, "the token was issued to another user"});
    } else {
        // RandomHex counts bytes, so half of 32 gives a nonce of 32 digits.
        token = PushToken(*uid, RandomHex(kPushNonceHex / 2));
    }
    push_.Register(client, token);
    reply(Value{{"token", token}});
}

}  // namespace server
