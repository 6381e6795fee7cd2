/*
 * Keeps handle-and-password accounts and issues the social tokens that stand for them. Sign-up,
 * log-in and password change clean the handle on the caller's thread, then go through Hashing to
 * one worker thread, where the password is hashed or checked. Log-in answers from that thread;
 * sign-up and password change answer from the commit's callback, once the record is stored. The
 * tokens carry the user's generation, kept in a record of its own under the user id, and replacing
 * that record revokes what was issued before. RecordDerivedUserIds stands apart: it fills in
 * missing user ids directly on the store and blocks until they are written.
 */
#include "server/Accounts.hpp"

#include <algorithm>
#include <array>
#include <future>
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

// The document `id` of the service's own `collection`; an id no path can hold is refused.
Path Record(const std::string& collection, const std::string& id) {
    // An id with a slash would add a segment: "a/b" gives "_accounts/a/b" with three, so the count
    // keeps an id from naming some other document. Inside a Hashing task the throw becomes an
    // unavailable answer.
    auto path = Path::Parse(collection + "/" + id);
    if (!path || !path->IsDocument() || path->Segments().size() != 2)
        throw std::invalid_argument("not a valid id: " + id);
    return *path;
}

}  // namespace

Path AccountPath(const std::string& handle) {
    return Record("_accounts", handle);
}

Path SessionPath(const std::string& uid) {
    return Record(Accounts::kSessions, uid);
}

Path BanPath(const std::string& uid) {
    return Record(kBans, uid);
}

namespace {

// Shared by LogIn and ChangePassword, so that neither reveals which handles exist.
Error BadCredentials() {
    return Error{codes::kInvalidCredentials, "handle or password is wrong"};
}

// Handles that would let anyone pose as the service or its staff.
constexpr std::array<std::string_view, 14> kReservedHandles{
    "admin", "administrator", "root",   "system", "support",  "help",     "moderator",
    "mod",   "staff",         "quartet", "official", "security", "service", "team"};

// True for a reserved handle, also when spelled with separators ("ad-min", "quartet_").
bool IsReserved(const std::string& handle) {
    // Separators are dropped before the lookup, so "ad-min" becomes "admin" and is found. Only a
    // whole match counts: "admin2" passes. The comparison is case-sensitive, so the handle has to
    // come from CleanHandle.
    std::string bare;
    for (char c : handle) {
        if (c != '.' && c != '_' && c != '-') bare += c;
    }
    return std::find(kReservedHandles.begin(), kReservedHandles.end(), bare) !=
           kReservedHandles.end();
}

// Ids look like the social network's numeric user ids.
std::string NewSocialId() {
    // Eight random bytes are 16 hex digits, which just fit 64 bits. The remainder is below 9 *
    // 10^16, so adding 10^16 gives 17 digits whatever the random value, with no leading zero.
    std::uint64_t random = std::stoull(RandomHex(8), nullptr, 16);
    return std::to_string(10000000000000000ull + random % 90000000000000000ull);
}

// A user id that no secret decides, in the shape the derived ones had.
std::string NewUid() {
    // Fourteen bytes give 28 hex digits; 27 of them after the "f" make 28 characters, as long as a
    // derived id.
    return "f" + RandomHex(14).substr(0, 27);
}

// The same digest has to give the same id for good: UidOf still resolves tokens without a "uid"
// this way, and must reach the user that RecordDerivedUserIds stored.
std::string DerivedUid(const std::string& digest) {
    return "f" + digest.substr(0, 27);
}

// The prefix keeps these digests apart from other uses of the signer's key, such as the "push:"
// messages of DocumentService. Changing it would change the derived ids.
std::string SocialIdMessage(const std::string& socialId) {
    return "uid:" + socialId;
}

// Serves account records and token claims alike, as both keep the id under "uid". A missing or
// non-string value gives "", which callers take as no stored id.
std::string StoredUid(const Value& account) {
    auto it = account.find("uid");
    return it != account.end() && it->is_string() ? it->get<std::string>() : "";
}

}  // namespace

Accounts::Accounts(Store& store, const TokenSigner& signer, Committer commit, AccountConfig config)
    : store_(store),
      signer_(signer),
      commit_(std::move(commit)),
      config_(config),
      hasher_(config.scryptLogN) {}

void Accounts::Stop() {
    // Set before the executor stops, so that tasks still queued see it and answer instead of
    // hashing.
    stopping_ = true;
    hashing_.Stop();
}

// The count goes up before posting and down when the task starts, so the running task is not
// counted. With a limit of 32, a caller that finds 0 to 31 waiting is admitted; one that finds 32
// takes its own count back and is refused at once on its own thread.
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

// Gives "" for claims with neither a "uid" nor a social id, and when the signer has no digest for
// the key id; the sign-in then refuses the token as not valid.
std::string Accounts::UidOf(const Value& socialClaims) const {
    if (std::string uid = StoredUid(socialClaims); !uid.empty()) return uid;
    std::string socialId = socialClaims.value("fb", ""), keyId = socialClaims.value("kid", "");
    if (socialId.empty()) return "";
    auto digest = signer_.KeyedDigest(SocialIdMessage(socialId), keyId);
    return digest ? DerivedUid(*digest) : "";
}

// A missing record reads as "", the same value a new account's token carries, so a user who was
// never revoked needs no record.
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
        // Spends hashing work here too, so that the response time does not tell an unknown handle
        // from a wrong password.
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
    // The claims repeat id, name and handle, so the sign-in can build an identity without reading
    // the account. "gen" must be the generation now in force, or the sign-in refuses the token as
    // revoked.
    Value claims{{"fb", id},
                 {"uid", StoredUid(account)},
                 {"name", name},
                 {"handle", account.value("handle", "")},
                 {"gen", generation}};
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
    if (!name) return done(protocol::BadDisplayName(rawName));
    if (auto bad = protocol::CheckPassword(password)) return done(*bad);
    Hashing(done, [this, handle = *handle, name = *name, password, done] {
        // The user id is stored from the start, so a later change of the token secret does not
        // affect it.
        Value account{{"id", NewSocialId()},
                      {"uid", NewUid()},
                      {"handle", handle},
                      {"name", name},
                      {"password", hasher_.Hash(password)}};
        // Expected version 0 stands for a record that does not exist yet. Two sign-ups for one
        // handle can both get this far; the later commit then conflicts and is answered as a taken
        // handle.
        std::vector<Mutation> batch{Mutation{MutationKind::Set, AccountPath(handle), account, 0}};
        commit_(std::move(batch), [this, account, done](CommitResult result) {
            if (auto* e = std::get_if<Error>(&result)) {
                if (e->code == codes::kConflict)
                    return done(Error{codes::kAlreadyExists, "that handle is taken"});
                return done(*e);
            }
            base::Log("signed up " + account.value("handle", "") + " as user " +
                      StoredUid(account));
            // A new account's user has never been revoked.
            Answer(account, "", done);
        });
    });
}

void Accounts::LogIn(const std::string& rawHandle, const std::string& password, Done done) {
    // A malformed handle is not refused here but passed on as none, so it costs the same work and
    // gets the same answer as an unknown one.
    auto handle = protocol::CleanHandle(rawHandle);
    Hashing(done, [this, handle, password, done] {
        auto found = Find(handle, password);
        if (!found) {
            base::Log("refused the log-in of " + handle.value_or("(no valid handle)"));
            return done(BadCredentials());
        }
        const Value& account = found->fields;
        base::Log("logged in " + account.value("handle", "") + " as user " + StoredUid(account));
        Answer(account, Generation(StoredUid(account)), done);
        Rehash(*found, password);
    });
}

// A log-in is a moment when the plain password is at hand and known to be right, which a stronger
// hash needs. No request waits for this write, so its outcome is dropped.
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
        // Beyond this check the handle is set, since Find returns nothing without one.
        if (!found) return done(BadCredentials());
        Value account = found->fields;
        account["password"] = hasher_.Hash(newPassword);
        // Chosen here and not left to Revoke, because the answer needs it: the caller's new token
        // carries this generation and stays valid, while tokens with the earlier one are refused.
        // Password and generation go in one batch, so neither changes alone.
        std::string uid = StoredUid(account), generation = RandomHex(8);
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

// The write has no expected version: whatever generation was there is replaced, and a user without
// a record gets one. Unlike Admin::EndSessions it leaves out the "ended" mark.
void Accounts::Revoke(const std::string& uid, std::function<void(std::optional<Error>)> done) {
    std::vector<Mutation> batch{Mutation{MutationKind::Set, SessionPath(uid),
                                         Value{{"generation", RandomHex(8)}}, std::nullopt}};
    commit_(std::move(batch), [done](CommitResult result) {
        if (auto* e = std::get_if<Error>(&result)) return done(*e);
        done(std::nullopt);
    });
}

}  // namespace server

namespace server {

// Can be run again: accounts that have an id are skipped, and an empty batch writes nothing. Each
// write names the version just read, so an account changed in between makes the commit fail and
// this function throw.
std::size_t RecordDerivedUserIds(Store& store, const TokenSigner& signer) {
    std::string keyId = signer.PreviousKeyId().value_or(signer.KeyId());
    std::vector<Mutation> batch;
    for (auto& entry : store.List(*Path::Parse("_accounts"))) {
        if (!StoredUid(entry.fields).empty()) continue;
        Value account = entry.fields;
        account["uid"] =
            DerivedUid(*signer.KeyedDigest(SocialIdMessage(account.value("id", "")), keyId));
        batch.push_back(Mutation{MutationKind::Set, AccountPath(entry.id), account, entry.version});
    }
    if (batch.empty()) return 0;
    std::promise<CommitResult> done;
    // The callback refers to the local promise, so the wait that follows also keeps the promise
    // alive until the result has arrived.
    store.Commit(batch, {}, [&](CommitResult result) { done.set_value(std::move(result)); });
    auto result = done.get_future().get();
    if (auto* e = std::get_if<Error>(&result))
        throw std::runtime_error("cannot record the accounts' user ids: " + e->message);
    return batch.size();
}

}  // namespace server
