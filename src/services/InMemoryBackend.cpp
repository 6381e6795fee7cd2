/*
 * Holds documents, listeners, push handlers and accounts in plain maps behind one mutex, and
 * answers with JSON messages. A commit edits a copy of the collections, swaps it in once each
 * write has passed, then works out which listeners and push targets to call. Those calls are
 * gathered under the lock and made after it is released, so a callback may use the backend again.
 * SnapshotOf, Notify and HandleOf take no lock themselves and rely on their caller holding it.
 */
#include "services/InMemoryBackend.hpp"

#include "protocol/Account.hpp"
#include "protocol/Message.hpp"
#include "protocol/Push.hpp"
#include "protocol/UserRecord.hpp"

namespace services {

using protocol::Path;

// The caller must hold the mutex. A collection nobody has written to gives an empty docs list
// rather than an error, and entries come out in id order because the inner map is sorted by id.
Value InMemoryBackend::SnapshotOf(const Path& path) const {
    if (path.IsCollection()) {
        Value docs = Value::array();
        if (auto c = collections_.find(path.String()); c != collections_.end()) {
            for (const auto& [id, entry] : c->second) docs.push_back(protocol::EntryToJson(entry));
        }
        return Value{{"docs", docs}};
    }
    auto c = collections_.find(path.Parent().String());
    // A missing document gives only exists=false, so readers must check that before they look for
    // data or version.
    if (c == collections_.end() || !c->second.count(path.Id())) return Value{{"exists", false}};
    const auto& entry = c->second.at(path.Id());
    return Value{{"exists", true}, {"data", entry.fields}, {"version", entry.version}};
}

Value InMemoryBackend::Get(const Path& path) const {
    std::lock_guard lock(mutex_);
    return SnapshotOf(path);
}

Value InMemoryBackend::Query(const protocol::Query& query) const {
    std::lock_guard lock(mutex_);
    std::vector<protocol::DocumentEntry> docs;
    if (auto c = collections_.find(query.collection.String()); c != collections_.end()) {
        // The entries are copied because RunQuery takes its list by value or by move, and the
        // stored documents must stay as they are.
        for (const auto& [id, entry] : c->second) docs.push_back(entry);
    }
    Value list = Value::array();
    for (const auto& entry : protocol::RunQuery(std::move(docs), query))
        list.push_back(protocol::EntryToJson(entry));
    return Value{{"docs", list}};
}

// Returns the first error met and leaves the stored documents untouched, with no listener or push
// handler called.
Status InMemoryBackend::Commit(const std::vector<protocol::Mutation>& writes) {
    std::vector<std::pair<Delivery, Value>> deliveries;
    std::vector<std::pair<std::function<void(PushMessage)>, PushMessage>> pushes;
    {
        std::lock_guard lock(mutex_);
        // One number serves the whole commit: if this is the third call, each document it stores
        // gets version 3. A refused commit uses up its number too, so versions rise but may skip.
        std::int64_t version = ++seq_, now = protocol::NowMicros();
        auto next = collections_;  // all-or-nothing: work on a copy
        std::vector<Path> changed;
        // Each write is copied because the kept user fields are added to it, while the caller's
        // list is const. Reads go to the working copy, so a later write sees the result of an
        // earlier one in the same commit.
        for (auto m : writes) {
            auto& docs = next[m.path.Parent().String()];
            auto it = docs.find(m.path.Id());
            std::optional<Value> current;
            if (it != docs.end()) current = it->second.fields;
            if (auto refused = protocol::CheckUserRecordWrite(m)) return *refused;
            protocol::AddKeptUserFields(m, HandleOf(m.fields, current));
            // A document that does not exist yet is passed as no fields and version 0.
            auto outcome =
                protocol::ApplyMutation(current, it != docs.end() ? it->second.version : 0, m, now);
            if (auto* error = std::get_if<protocol::Error>(&outcome)) return *error;
            auto& fields = std::get<std::optional<Value>>(outcome);
            // No fields in the outcome means the document is to be deleted.
            if (fields) {
                docs[m.path.Id()] = protocol::DocumentEntry{m.path.Id(), *fields, version};
            } else {
                docs.erase(m.path.Id());
            }
            // Recorded before the push part, whose continue statements skip only the push and not
            // the listeners.
            changed.push_back(m.path);
            if (protocol::IsChallengeWrite(m)) {
                // Segment 1 of the path is the id of the user to tell and segment 3 the room id.
                // The user is looked up in the working copy, so a token written earlier in this
                // commit counts. A missing user, token or handler just means no push; the write
                // still stands.
                auto users = next.find("users");
                if (users == next.end() || !users->second.count(m.path.Segments()[1])) continue;
                const auto& user = users->second.at(m.path.Segments()[1]).fields;
                auto token = user.find("NotificationToken");
                if (token == user.end() || !token->is_string()) continue;
                auto target = pushTokens_.find(token->get<std::string>());
                if (target == pushTokens_.end()) continue;
                PushMessage message{protocol::kChallengeTitle,
                                    protocol::kChallengeBody,
                                    std::nullopt,
                                    {{"roomId", m.path.Segments()[3]}}};
                pushes.emplace_back(target->second, message);
            }
        }
        collections_ = std::move(next);
        // Must follow the swap, since the snapshots are read from collections_.
        Notify(changed, deliveries);
    }
    // Runs without the lock, so a slow or re-entrant handler does not hold up other threads.
    // Document snapshots go out before pushes.
    for (auto& [deliver, snapshot] : deliveries) deliver(snapshot);
    for (auto& [deliver, message] : pushes) deliver(message);
    return std::nullopt;
}

std::optional<std::string> InMemoryBackend::HandleOf(const Value& written,
                                                     const std::optional<Value>& current) const {
    // The service knows the handle from the sign-in; here the social id names the account.
    const Value& source = written.contains("FacebookId") || !current ? written : *current;
    auto id = source.find("FacebookId");
    if (id == source.end() || !id->is_string()) return std::nullopt;
    for (const auto& [handle, account] : accounts_) {
        if (account.socialId == id->get<std::string>()) return handle;
    }
    return std::nullopt;
}

void InMemoryBackend::Notify(const std::vector<Path>& changed,
                             std::vector<std::pair<Delivery, Value>>& out) const {
    // A listener is hit by its own path or by a direct child of it, so a change to users/a wakes
    // listeners on users/a and on users. It gets one snapshot per commit, however many of its
    // documents changed.
    for (const auto& [id, listener] : listeners_) {
        bool hit = false;
        for (const auto& path : changed)
            hit = hit || path == listener.path || path.Parent() == listener.path;
        if (hit) out.emplace_back(listener.deliver, SnapshotOf(listener.path));
    }
}

std::int64_t InMemoryBackend::Listen(const Path& path, Delivery deliver) {
    Value first;
    std::int64_t id;
    {
        std::lock_guard lock(mutex_);
        id = nextListener_++;
        listeners_[id] = Listener{path, deliver};
        // Taken under the same lock as the registration, so no commit can slip in between and go
        // unseen.
        first = SnapshotOf(path);
    }
    // The first delivery happens before the id is returned, so the callback cannot count on the
    // caller knowing it yet.
    deliver(first);
    return id;
}

void InMemoryBackend::Unlisten(std::int64_t id) {
    std::lock_guard lock(mutex_);
    listeners_.erase(id);
}

void InMemoryBackend::RegisterPushToken(const std::string& token,
                                        std::function<void(PushMessage)> deliver) {
    std::lock_guard lock(mutex_);
    pushTokens_[token] = std::move(deliver);
}

Result<InMemoryAccount> InMemoryBackend::CreateAccount(const std::string& rawHandle,
                                                       const std::string& rawName,
                                                       const std::string& password) {
    Result<InMemoryAccount> result;
    auto handle = protocol::CleanHandle(rawHandle);
    auto name = protocol::CleanDisplayName(rawName);
    // The checks run in the order handle, name, password, and only the first failure is reported.
    result.error = !handle ? protocol::BadHandle()
                   : !name ? protocol::BadDisplayName(rawName)
                           : protocol::CheckPassword(password);
    if (!result.Ok()) return result;
    std::lock_guard lock(mutex_);
    if (accounts_.count(*handle)) {
        result.error = Error{protocol::codes::kAlreadyExists, "that handle is taken"};
        return result;
    }
    // Ids count up from the number of accounts: the first gets 1000000, the second 1000001. This
    // stays unique because accounts are never removed here.
    std::string id = std::to_string(1000000 + accounts_.size());
    result.value = InMemoryAccount{id, *handle, *name, password};
    accounts_[*handle] = result.value;
    return result;
}

Result<InMemoryAccount> InMemoryBackend::UseAccount(const std::string& rawHandle,
                                                    const std::string& password,
                                                    const std::optional<std::string>& newPassword) {
    Result<InMemoryAccount> result;
    // The new password is checked before the credentials, so an unacceptable one is reported even
    // when the handle or old password is wrong.
    if (newPassword) result.error = protocol::CheckPassword(*newPassword);
    if (!result.Ok()) return result;
    std::lock_guard lock(mutex_);
    auto handle = protocol::CleanHandle(rawHandle);
    // A handle that cannot be cleaned is treated like an unknown one, and both give the same error
    // as a wrong password.
    auto it = handle ? accounts_.find(*handle) : accounts_.end();
    if (it == accounts_.end() || it->second.password != password) {
        result.error = Error{protocol::codes::kInvalidCredentials, "handle or password is wrong"};
        return result;
    }
    if (newPassword) it->second.password = *newPassword;
    result.value = it->second;
    return result;
}

void InMemoryBackend::SetFailing(InMemoryOperation operation, bool failing) {
    std::lock_guard lock(mutex_);
    if (failing)
        failing_.insert(operation);
    else
        failing_.erase(operation);
}

bool InMemoryBackend::Failing(InMemoryOperation operation) const {
    std::lock_guard lock(mutex_);
    // The kit initialises without a server, as the real one does.
    const bool needsServer = operation != InMemoryOperation::SocialInit;
    // SocialInit still fails when it was itself set to fail; only being offline does not affect
    // it.
    return (offline_ && needsServer) || failing_.count(operation) > 0;
}

std::string InMemoryBackend::NewId(std::size_t length) {
    std::lock_guard lock(mutex_);
    static constexpr char kChars[] =
        "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string id;
    while (id.size() < length) {
        // A xorshift step: the state starts non-zero and so never becomes zero, which would repeat
        // forever. The fixed start makes each backend give the same sequence of ids, and 62 is the
        // number of characters in kChars.
        idState_ ^= idState_ << 13;
        idState_ ^= idState_ >> 7;
        idState_ ^= idState_ << 17;
        id += kChars[idState_ % 62];
    }
    return id;
}

}  // namespace services
