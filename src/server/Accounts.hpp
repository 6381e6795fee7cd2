#pragma once
// The local social network's accounts: handle, display name and password hash; log-in,
// sign-up, password change, and the token generation that revokes earlier tokens.
#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <variant>

#include "server/PasswordHasher.hpp"
#include "server/SerialExecutor.hpp"
#include "server/Store.hpp"
#include "server/TokenSigner.hpp"

namespace server {

/// Settings of the accounts.
struct AccountConfig {
    int scryptLogN = 15;
    std::int64_t socialTtlSeconds = 60 * 24 * 3600;
    /// Requests that may wait for the hashing thread; more answer `rate_limited`.
    std::size_t maxQueuedHashes = 32;
};

/// Accounts in the store under "_accounts/<handle>", generations under "_sessions/<uid>".
class Accounts {
  public:
    using Done = std::function<void(std::variant<protocol::Value, protocol::Error>)>;
    /// Commits a batch of the service's own records.
    using Committer =
        std::function<void(std::vector<protocol::Mutation>, std::function<void(CommitResult)>)>;

    Accounts(Store& store, const TokenSigner& signer, Committer commit, AccountConfig config);
    /// A new account; answers {"socialId","handle","name","accessToken"}.
    void SignUp(const std::string& handle, const std::string& name, const std::string& password,
                Done done);
    /// The access token of an account; an unknown handle and a wrong password answer alike.
    void LogIn(const std::string& handle, const std::string& password, Done done);
    /// Replaces the password and revokes every earlier token of the account.
    void ChangePassword(const std::string& handle, const std::string& password,
                        const std::string& newPassword, Done done);
    /// Revokes every token issued to `uid` so far; `done` gets the commit's error, if any.
    void Revoke(const std::string& uid, std::function<void(std::optional<protocol::Error>)> done);
    /// The token generation of `uid` ("" until its first revocation).
    std::string Generation(const std::string& uid) const;
    /// The user id a social token names: its "uid", or for a token from before user ids were
    /// stored, the id derived from its social id with the key that signed it.
    std::string UidOf(const protocol::Value& socialClaims) const;
    /// The collection of the token generations.
    static constexpr const char* kSessions = "_sessions";
    /// Answers queued hashing work `unavailable` without doing it, then stops the thread.
    void Stop();

  private:
    /// Runs `task` on the hashing thread; a throw answers `done` with unavailable, a full
    /// queue with `rate_limited`.
    void Hashing(const Done& done, std::function<void()> task);
    /// Stores `account` again with its password hashed at today's cost, when it was not.
    void Rehash(const protocol::DocumentEntry& account, const std::string& password);
    /// Answers with an access token of `account` at token `generation`.
    void Answer(const protocol::Value& account, const std::string& generation, Done done) const;
    /// The account of `handle` when `password` is its password, after the same hashing work
    /// either way.
    std::optional<protocol::DocumentEntry> Find(const std::optional<std::string>& handle,
                                                const std::string& password) const;

    Store& store_;
    const TokenSigner& signer_;
    Committer commit_;
    AccountConfig config_;
    PasswordHasher hasher_;
    std::atomic<std::size_t> queued_{0};
    std::atomic<bool> stopping_{false};
    // Memory-hard hashing stays off the I/O threads, one at a time.
    SerialExecutor hashing_;
};

/// The collection of banned users, one document "_bans/<uid>" each.
inline constexpr const char* kBans = "_bans";
/// The ban record of `uid`.
protocol::Path BanPath(const std::string& uid);
/// The token generation record of `uid`.
protocol::Path SessionPath(const std::string& uid);
/// The account record of `handle`.
protocol::Path AccountPath(const std::string& handle);

/// Stores in every account without one the user id it had when ids were derived from the
/// token secret (with `signer`'s previous key if it has one: that was the secret then), so
/// that a new secret keeps every user. Returns how many accounts it updated.
std::size_t RecordDerivedUserIds(Store& store, const TokenSigner& signer);

}  // namespace server
