#include "server/Accounts.hpp"

#include <algorithm>
#include <array>
#include <string_view>

#include "base/Log.hpp"
#include "protocol/Account.hpp"

namespace server {

using protocol::Error;
using protocol::Mutation;
using protocol::MutationKind;
using protocol::Path;
using protocol::Value;
namespace codes = protocol::codes;

namespace {

Path AccountPath(const std::string& handle) {
    return *Path::Parse("_accounts/" + handle);
}

Path SessionPath(const std::string& uid) {
    return *Path::Parse(std::string(Accounts::kSessions) + "/" + uid);
}

Error BadCredentials() {
    return Error{codes::kInvalidCredentials, "handle or password is wrong"};
}

// Handles that would let anyone pose as the service or its staff.
constexpr std::array<std::string_view, 14> kReservedHandles{
    "admin", "administrator", "root",   "system", "support",  "help",     "moderator",
    "mod",   "staff",         "quartet", "official", "security", "service", "team"};

// True for a reserved handle, also when spelled with separators ("ad-min", "quartet_").
bool IsReserved(const std::string& handle) {
    std::string bare;
    for (char c : handle) {
        if (c != '.' && c != '_' && c != '-') bare += c;
    }
    return std::find(kReservedHandles.begin(), kReservedHandles.end(), bare) !=
           kReservedHandles.end();
}

// Ids look like the social network's numeric user ids.
std::string NewSocialId() {
    std::uint64_t random = std::stoull(RandomHex(8), nullptr, 16);
    return std::to_string(10000000000000000ull + random % 90000000000000000ull);
}

}  // namespace

Accounts::Accounts(Store& store, const TokenSigner& signer, Committer commit, AccountConfig config)
    : store_(store),
      signer_(signer),
      commit_(std::move(commit)),
      config_(config),
      hasher_(config.scryptLogN) {}

void Accounts::Stop() {
    stopping_ = true;
    hashing_.Stop();
}

void Accounts::Hashing(const Done& done, std::function<void()> task) {
    // Each waiting request costs its client a wait of 0.1 s more: a long queue only delays
    // honest log-ins and shutdown.
    if (queued_.fetch_add(1) >= config_.maxQueuedHashes) {
        --queued_;
        return done(Error{codes::kRateLimited, "the server is busy; try again shortly", 1000});
    }
    hashing_.Post([this, done, task = std::move(task)] {
        --queued_;
        if (stopping_) return done(Error{codes::kUnavailable, "the server is stopping"});
        try {
            task();
        } catch (const std::exception& e) {
            // A storage failure ends the request, never the hashing thread.
            base::LogError(std::string("account request failed: ") + e.what());
            done(Error{codes::kUnavailable, "the request could not be completed"});
        }
    });
}

std::string Accounts::UidOf(const std::string& socialId) const {
    return "f" + signer_.KeyedDigest("uid:" + socialId).substr(0, 27);
}

std::string Accounts::Generation(const std::string& uid) const {
    auto record = store_.Get(SessionPath(uid));
    if (!record) return "";
    auto it = record->fields.find("generation");
    return it != record->fields.end() && it->is_string() ? it->get<std::string>() : "";
}

std::optional<protocol::DocumentEntry> Accounts::Find(const std::optional<std::string>& handle,
                                                      const std::string& password) const {
    auto found = handle ? store_.Get(AccountPath(*handle)) : std::nullopt;
    if (!found) {
        hasher_.Waste(password);
        return std::nullopt;
    }
    if (!hasher_.Verify(password, found->fields.value("password", Value::object())))
        return std::nullopt;
    return found;
}

void Accounts::Answer(const Value& account, const std::string& generation, Done done) const {
    std::string id = account.value("id", "");
    std::string name = account.value("name", "");
    Value claims{{"fb", id}, {"name", name}, {"gen", generation}};
    done(Value{{"socialId", id},
               {"handle", account.value("handle", "")},
               {"name", name},
               {"accessToken", signer_.Issue("social", claims, config_.socialTtlSeconds)}});
}

void Accounts::SignUp(const std::string& rawHandle, const std::string& rawName,
                      const std::string& password, Done done) {
    auto handle = protocol::CleanHandle(rawHandle);
    if (!handle) return done(protocol::BadHandle());
    if (IsReserved(*handle))
        return done(Error{codes::kInvalidArgument, "that handle is reserved"});
    auto name = protocol::CleanDisplayName(rawName);
    if (!name) return done(protocol::BadDisplayName());
    if (auto bad = protocol::CheckPassword(password)) return done(*bad);
    Hashing(done, [this, handle = *handle, name = *name, password, done] {
        Value account{{"id", NewSocialId()},
                      {"handle", handle},
                      {"name", name},
                      {"password", hasher_.Hash(password)}};
        std::vector<Mutation> batch{Mutation{MutationKind::Set, AccountPath(handle), account, 0}};
        commit_(std::move(batch), [this, account, done](CommitResult result) {
            if (auto* e = std::get_if<Error>(&result)) {
                if (e->code == codes::kConflict)
                    return done(Error{codes::kAlreadyExists, "that handle is taken"});
                return done(*e);
            }
            // A new account's user has never been revoked.
            Answer(account, "", done);
        });
    });
}

void Accounts::LogIn(const std::string& rawHandle, const std::string& password, Done done) {
    auto handle = protocol::CleanHandle(rawHandle);
    Hashing(done, [this, handle, password, done] {
        auto found = Find(handle, password);
        if (!found) return done(BadCredentials());
        const Value& account = found->fields;
        Answer(account, Generation(UidOf(account.value("id", ""))), done);
        Rehash(*found, password);
    });
}

void Accounts::Rehash(const protocol::DocumentEntry& found, const std::string& password) {
    if (hasher_.AtCurrentCost(found.fields.value("password", Value::object()))) return;
    Value account = found.fields;
    account["password"] = hasher_.Hash(password);
    // Conditional: a password changed meanwhile wins; the next log-in rehashes instead.
    commit_({Mutation{MutationKind::Set, AccountPath(account.value("handle", "")), account,
                      found.version}},
            [](CommitResult) {});
}

void Accounts::ChangePassword(const std::string& rawHandle, const std::string& password,
                              const std::string& newPassword, Done done) {
    if (auto bad = protocol::CheckPassword(newPassword)) return done(*bad);
    auto handle = protocol::CleanHandle(rawHandle);
    Hashing(done, [this, handle, password, newPassword, done] {
        auto found = Find(handle, password);
        if (!found) return done(BadCredentials());
        Value account = found->fields;
        account["password"] = hasher_.Hash(newPassword);
        std::string uid = UidOf(account.value("id", "")), generation = RandomHex(8);
        // Conditional: a password changed meanwhile by another request wins, this one fails.
        std::vector<Mutation> batch{
            Mutation{MutationKind::Set, AccountPath(*handle), account, found->version},
            Mutation{MutationKind::Set, SessionPath(uid), Value{{"generation", generation}},
                     std::nullopt}};
        commit_(std::move(batch), [this, account, generation, done](CommitResult result) {
            if (auto* e = std::get_if<Error>(&result)) return done(*e);
            Answer(account, generation, done);
        });
    });
}

void Accounts::Revoke(const std::string& uid, std::function<void(std::optional<Error>)> done) {
    std::vector<Mutation> batch{Mutation{MutationKind::Set, SessionPath(uid),
                                         Value{{"generation", RandomHex(8)}}, std::nullopt}};
    commit_(std::move(batch), [done](CommitResult result) {
        if (auto* e = std::get_if<Error>(&result)) return done(*e);
        done(std::nullopt);
    });
}

}  // namespace server
