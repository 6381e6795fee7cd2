/*
 * Carries out an operator's actions by reading and writing the store directly, without a running
 * service. Each change is built as one batch and handed to Commit, which blocks until the store
 * has answered and throws on refusal, so the log line after it reports only what was written.
 * Password resets and bans put the mutation from EndSessions in the same batch, so the change and
 * the end of the user's sessions take effect together.
 */
#include "server/Admin.hpp"

#include <algorithm>
#include <cctype>
#include <future>
#include <stdexcept>

#include "base/Log.hpp"
#include "protocol/Account.hpp"
#include "server/Accounts.hpp"
#include "server/TokenSigner.hpp"

namespace server {

using protocol::Mutation;
using protocol::MutationKind;
using protocol::Path;
using protocol::Value;

namespace {

// Works byte by byte, so letters that take several bytes in UTF-8 are not folded. The unsigned
// char parameter matters: tolower is undefined for negative values.
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// The value of a room's "State" field that RoomsInPlay selects.
constexpr std::int64_t kInPlay = 1;

}  // namespace

Admin::Admin(Store& store, int scryptLogN) : store_(store), hasher_(scryptLogN) {}

void Admin::Commit(std::vector<Mutation> batch) {
    std::promise<CommitResult> done;
    // The callback writes to a promise on this stack, so the function must not return before the
    // result has arrived.
    store_.Commit(std::move(batch), {}, [&](CommitResult r) { done.set_value(std::move(r)); });
    auto result = done.get_future().get();
    if (auto* e = std::get_if<protocol::Error>(&result)) throw std::runtime_error(e->message);
}

Mutation Admin::EndSessions(const std::string& uid) const {
    // "ended" tells the servers to close the user's connections, not only refuse its tokens.
    return Mutation{MutationKind::Set, SessionPath(uid),
                    Value{{"generation", RandomHex(8)}, {"ended", true}}, std::nullopt};
}

UserRecord Admin::RecordOf(const Value& account) {
    UserRecord user{account.value("uid", ""), account.value("handle", ""),
                    account.value("name", ""), account.value("id", ""), false};
    // An account may have no stored user id; the ban lookup is skipped then, as an empty id names
    // no record.
    user.banned = !user.uid.empty() && store_.Get(BanPath(user.uid)).has_value();
    return user;
}

std::vector<UserRecord> Admin::Find(const std::string& text) {
    std::vector<UserRecord> found;
    const std::string wanted = Lower(text);
    // Handles and names are compared with the lower-case text, user ids with the text exactly as
    // typed. Several accounts can share a display name, so more than one may match.
    for (const auto& entry : store_.List(*Path::Parse("_accounts"))) {
        const Value& a = entry.fields;
        if (entry.id == wanted || Lower(a.value("name", "")) == wanted ||
            a.value("uid", "") == text)
            found.push_back(RecordOf(a));
    }
    // An anonymous user has no account, only its id and its user document.
    auto user = Path::Parse("users/" + text);
    // Tried only when no account matched. The segment count passes over text with a slash: "x/y"
    // would name something below a user document.
    if (found.empty() && user && user->Segments().size() == 2 && store_.Get(*user))
        found.push_back(UserRecord{text, "", "", "", store_.Get(BanPath(text)).has_value()});
    return found;
}

void Admin::ResetPassword(const std::string& rawHandle, const std::string& password) {
    auto handle = protocol::CleanHandle(rawHandle);
    auto account = handle ? store_.Get(AccountPath(*handle)) : std::nullopt;
    if (!account) throw std::runtime_error("no account with the handle " + rawHandle);
    if (auto bad = protocol::CheckPassword(password)) throw std::runtime_error(bad->message);
    Value fields = account->fields;
    fields["password"] = hasher_.Hash(password);
    // Tied to the version just read: if the user changes the password meanwhile, the commit fails
    // and this throws, leaving that change in place.
    std::vector<Mutation> batch{
        Mutation{MutationKind::Set, AccountPath(*handle), fields, account->version}};
    if (std::string uid = fields.value("uid", ""); !uid.empty()) batch.push_back(EndSessions(uid));
    Commit(std::move(batch));
    base::Log("admin: reset the password of " + *handle);
}

// Has no expected version, so banning a user again replaces the reason and the time. "since" is in
// whole seconds, from microseconds.
void Admin::Ban(const std::string& uid, const std::string& reason) {
    Commit({Mutation{MutationKind::Set, BanPath(uid),
                     Value{{"reason", reason}, {"since", protocol::NowMicros() / 1000000}},
                     std::nullopt},
            EndSessions(uid)});
    base::Log("admin: banned user " + uid + (reason.empty() ? "" : " (" + reason + ")"));
}

bool Admin::Unban(const std::string& uid) {
    if (!store_.Get(BanPath(uid))) return false;
    // Only the ban goes. The generation written by Ban stays, so tokens from before the ban remain
    // refused and the user has to log in again.
    Commit({Mutation{MutationKind::Delete, BanPath(uid), Value::object(), std::nullopt}});
    base::Log("admin: unbanned user " + uid);
    return true;
}

void Admin::RevokeSessions(const std::string& uid) {
    Commit({EndSessions(uid)});
    base::Log("admin: revoked every session of user " + uid);
}

std::vector<RoomInPlay> Admin::RoomsInPlay() {
    std::vector<RoomInPlay> rooms;
    for (const auto& room : store_.List(*Path::Parse("allPlayRooms"))) {
        const Value& r = room.fields;
        // A missing or non-integer field counts as 0, so a room without a usable "State" is not
        // listed and a missing player count shows as 0.
        auto number = [&](const char* key) -> std::int64_t {
            auto it = r.find(key);
            return it != r.end() && it->is_number_integer() ? it->get<std::int64_t>() : 0;
        };
        if (number("State") == kInPlay)
            rooms.push_back({room.id, number("NumOfPlayers"), number("UserCount")});
    }
    return rooms;
}

}  // namespace server
