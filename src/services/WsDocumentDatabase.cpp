/*
 * Turns document reads, writes and listens into requests on a ServiceConnection and turns the
 * answers back into snapshots. A response handler decodes the message, then posts the caller's
 * callback to the main queue, so results arrive there and not inside the handler. Get and the two
 * listeners share one optional cache: they fill it with what arrives, and Get falls back on it
 * when the service is unavailable. The handlers capture the queue, the cache and the callback but
 * not the database object, so an answer may come after the object is gone.
 */
#include "services/WsDocumentDatabase.hpp"

#include "protocol/Message.hpp"

namespace services {

// A missing or non-boolean "exists" counts as not existing; data and version are then not read and
// keep their defaults, even if the message carries them. For an existing document, a wrongly typed
// data or version is passed over on its own.
DocumentSnapshot SnapshotFromMessage(const std::string& id, const Value& message) {
    DocumentSnapshot snapshot;
    snapshot.id = id;
    auto exists = message.find("exists");
    snapshot.exists = exists != message.end() && exists->is_boolean() && exists->get<bool>();
    if (snapshot.exists) {
        auto data = message.find("data");
        if (data != message.end() && data->is_object()) snapshot.data = *data;
        auto version = message.find("version");
        if (version != message.end() && version->is_number_integer())
            snapshot.version = version->get<std::int64_t>();
    }
    return snapshot;
}

// Entries that EntryFromJson cannot read are dropped singly, so one bad document does not cost the
// rest. A message without a docs array reads the same as an empty collection.
QuerySnapshot QuerySnapshotFromMessage(const Value& message) {
    QuerySnapshot snapshot;
    auto docs = message.find("docs");
    if (docs == message.end() || !docs->is_array()) return snapshot;
    for (const auto& doc : *docs) {
        auto entry = protocol::EntryFromJson(doc);
        if (!entry) continue;
        snapshot.documents.push_back(
            DocumentSnapshot{entry->id, true, entry->fields, entry->version});
    }
    return snapshot;
}

QuerySnapshot CollectionView::Apply(const Value& message) {
    auto changes = message.find("changes");
    // Without a changes array the message is the whole collection, so the held documents go first;
    // ones deleted during a lost connection would linger otherwise. With a and b held, a full
    // message listing only b leaves b, while a changes message listing only b leaves both.
    if (changes == message.end() || !changes->is_array()) {
        docs_.clear();
        for (auto& doc : QuerySnapshotFromMessage(message).documents)
            docs_.emplace(doc.id, std::move(doc));
    } else {
        for (const auto& change : *changes) {
            // A change without a string id names no document and is skipped. The others apply in
            // order, so the last one for an id wins.
            if (!change.is_object() || !change.contains("id") || !change["id"].is_string())
                continue;
            auto id = change["id"].get<std::string>();
            if (change.value("deleted", false)) {
                docs_.erase(id);
            } else if (auto entry = protocol::EntryFromJson(change)) {
                docs_[id] = DocumentSnapshot{entry->id, true, entry->fields, entry->version};
            }
        }
    }
    QuerySnapshot out;
    out.documents.reserve(docs_.size());
    // The snapshot gets copies, because docs_ must stay intact as the base for the next changes
    // message.
    for (const auto& [id, doc] : docs_) out.documents.push_back(doc);
    return out;
}

WsDocumentDatabase::WsDocumentDatabase(std::shared_ptr<ServiceConnection> connection,
                                       bool offlineCopies)
    : connection_(std::move(connection)),
      cache_(offlineCopies ? std::make_shared<SnapshotCache>() : nullptr) {}

namespace {

std::string LastSegment(const std::string& path) {
    auto parsed = protocol::Path::Parse(path);
    return parsed ? parsed->Id() : std::string();
}

}  // namespace

void WsDocumentDatabase::Get(const std::string& path, DocumentCallback done) {
    auto queue = connection_->MainQueue();
    connection_->Request("get", {{"path", path}},
                         [queue, cache = cache_, path, done = std::move(done)](const Value& r) {
                             Result<DocumentSnapshot> result{protocol::ResponseError(r), {}};
                             // Only kUnavailable falls back on the cache; another error, such as a
                             // refused permission, reaches the caller even if a copy is held.
                             if (result.Ok()) {
                                 result.value = SnapshotFromMessage(LastSegment(path), r);
                                 if (cache) cache->Remember(path, result.value);
                             } else if (cache &&
                                        result.error->code == protocol::codes::kUnavailable) {
                                 // Offline, a read answers from the last state this client saw, if
                                 // any.
                                 if (auto cached = cache->Lookup(path))
                                     result = {std::nullopt, *cached};
                             }
                             queue.Post([done, result = std::move(result)] { done(result); });
                         });
}

// Query results neither fill the cache nor come from it, so an offline query hands its error to
// the caller.
void WsDocumentDatabase::RunQuery(const protocol::Query& query, QueryCallback done) {
    auto queue = connection_->MainQueue();
    connection_->Request("query", protocol::QueryToJson(query),
                         [queue, done = std::move(done)](const Value& r) {
                             Result<QuerySnapshot> result{protocol::ResponseError(r), {}};
                             if (result.Ok()) result.value = QuerySnapshotFromMessage(r);
                             queue.Post([done, result = std::move(result)] { done(result); });
                         });
}

void WsDocumentDatabase::Write(const char* op, const std::string& path, Value fields,
                               WriteCallback done) {
    auto queue = connection_->MainQueue();
    Value body{{"path", path}};
    // Delete passes null, which leaves "data" out of the body; an empty object is not null and is
    // still sent.
    if (!fields.is_null()) body["data"] = std::move(fields);
    connection_->Request(op, std::move(body), [queue, done = std::move(done)](const Value& r) {
        queue.Post([done, status = protocol::ResponseError(r)] {
            if (done) done(status);
        });
    });
}

void WsDocumentDatabase::Set(const std::string& path, Value fields, WriteCallback done) {
    Write("set", path, std::move(fields), std::move(done));
}

void WsDocumentDatabase::Merge(const std::string& path, Value fields, WriteCallback done) {
    Write("merge", path, std::move(fields), std::move(done));
}

void WsDocumentDatabase::Update(const std::string& path, Value fields, WriteCallback done) {
    Write("update", path, std::move(fields), std::move(done));
}

void WsDocumentDatabase::Delete(const std::string& path, WriteCallback done) {
    Write("delete", path, nullptr, std::move(done));
}

void WsDocumentDatabase::Add(const std::string& collection, Value fields, AddCallback done) {
    auto queue = connection_->MainQueue();
    connection_->Request("add", {{"path", collection}, {"data", std::move(fields)}},
                         [queue, done = std::move(done)](const Value& r) {
                             Result<std::string> result{protocol::ResponseError(r), {}};
                             if (result.Ok() && r.contains("docId") && r["docId"].is_string())
                                 result.value = r["docId"].get<std::string>();
                             queue.Post([done, result = std::move(result)] { done(result); });
                         });
}

void WsDocumentDatabase::Commit(std::vector<protocol::Mutation> writes, WriteCallback done) {
    auto queue = connection_->MainQueue();
    // Starting from an array sends an empty commit as [], where a default Value would be null.
    Value list = Value::array();
    for (const auto& w : writes) list.push_back(protocol::MutationToJson(w));
    connection_->Request("commit", {{"writes", std::move(list)}},
                         [queue, done = std::move(done)](const Value& r) {
                             queue.Post([done, status = protocol::ResponseError(r)] {
                                 if (done) done(status);
                             });
                         });
}

ListenerRegistration WsDocumentDatabase::ListenDocument(
    const std::string& path, std::function<void(DocumentSnapshot)> onSnapshot) {
    // The id comes from the listened path, not from the push, and is worked out once for the
    // listener's lifetime.
    auto decode = [cache = cache_, path, id = LastSegment(path)](const Value& push) {
        auto snapshot = SnapshotFromMessage(id, push);
        if (cache) cache->Remember(path, snapshot);
        return snapshot;
    };
    return ListenOnQueue(connection_->MainQueue(), connection_, path, std::move(decode),
                         std::move(onSnapshot));
}

// The view sits behind a shared_ptr so that copies of the decode function work on the same
// documents. Each call makes its own view, so two listeners on one path stay apart.
ListenerRegistration WsDocumentDatabase::ListenCollection(
    const std::string& path, std::function<void(QuerySnapshot)> onSnapshot) {
    // Messages of one listener are decoded one at a time, in order, on the connection's thread.
    auto decode = [cache = cache_, path, view = std::make_shared<CollectionView>()](
                      const Value& push) {
        auto snapshot = view->Apply(push);
        if (cache) cache->RememberCollection(path, snapshot);
        return snapshot;
    };
    return ListenOnQueue(connection_->MainQueue(), connection_, path, std::move(decode),
                         std::move(onSnapshot));
}

}  // namespace services
