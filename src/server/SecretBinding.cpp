/*
 * Ties a token secret to one database by keeping a keyed digest of a fixed text, the mark, in the
 * store. BoundSecret compares the stored mark with that of the secret file, then returns the
 * secret, replaces the mark first, or throws. StoreMark waits for its commit, so a new secret is
 * not returned before the store has answered.
 */
#include "server/SecretBinding.hpp"

#include <filesystem>
#include <future>
#include <stdexcept>

#include "base/Log.hpp"
#include "server/TokenSigner.hpp"

namespace server {
namespace {

// Out of every client's reach: the access rules know no "server" collection.
constexpr const char* kMarkPath = "server/secret";
constexpr const char* kRemedy =
    "; restore the right file, or start with --new-secret to use a new one (every earlier "
    "session is then refused)";

void StoreMark(Store& store, const protocol::Path& where, const std::string& mark) {
    std::promise<CommitResult> done;
    // The callback holds `done` by reference; the wait below keeps it alive until the result is
    // set.
    store.Commit(
        {protocol::Mutation{protocol::MutationKind::Set, where, {{"Mark", mark}}, std::nullopt}},
        {}, [&](CommitResult result) { done.set_value(std::move(result)); });
    const auto result = done.get_future().get();
    if (const auto* error = std::get_if<protocol::Error>(&result))
        throw std::runtime_error("cannot record the token secret in the database: " +
                                 error->message);
}

}  // namespace

std::string BoundSecret(Store& store, const std::string& path, bool newSecret,
                        const std::optional<std::string>& previous) {
    const auto where = *protocol::Path::Parse(kMarkPath);
    const auto entry = store.Get(where);
    const std::string stored = entry ? entry->fields.value("Mark", "") : "";
    // Has to be asked before LoadOrCreateSecret, which creates a missing file and so would hide
    // the loss.
    const bool existed = std::filesystem::exists(path);
    if (!existed && !stored.empty() && !newSecret)
        throw std::runtime_error("secret file " + path +
                                 " is missing, and the database holds sessions it signed" +
                                 kRemedy);
    std::string secret = LoadOrCreateSecret(path);
    if (!existed) base::Log("created a new token secret in " + path);
    const std::string mark = TokenSigner(secret).KeyedDigest("token secret mark");
    if (stored == mark) return secret;
    // The file already holds the new secret while the stored mark still fits the previous one.
    // Once the mark is replaced, the next start returns at the comparison above.
    const bool rotating =
        previous && TokenSigner(*previous).KeyedDigest("token secret mark") == stored;
    if (rotating) {
        base::Log("token secret rotated: " + path + " takes the place of the previous one");
        StoreMark(store, where, mark);
        return secret;
    }
    if (!stored.empty() && !newSecret)
        throw std::runtime_error("secret file " + path +
                                 " does not belong to this database (its sessions were signed "
                                 "with another secret)" +
                                 kRemedy);
    if (!stored.empty())
        base::LogError(
            "the token secret was replaced (--new-secret): earlier sessions are refused");
    // Reached when the database has no mark yet, or when `newSecret` overrides another secret's
    // mark.
    StoreMark(store, where, mark);
    return secret;
}

}  // namespace server
