/*
 * Puts the document database interface on top of a shared InMemoryBackend. Calls do their work at
 * once on the calling thread: they test the simulated failures, check path and fields, go to the
 * backend, and post the finished result to the queue. Document reads and listeners also feed a
 * cache, which answers Get while the backend is offline. An empty status means success so far, so
 * each stage runs only if the earlier ones left it empty.
 */
#include "services/InMemoryDocumentDatabase.hpp"

#include "protocol/Message.hpp"
#include "services/WsDocumentDatabase.hpp"

namespace services {
namespace {

// The service's own path check, plus the kind of path the call needs.
std::optional<Error> CheckPath(const std::string& text, bool document,
                               std::optional<protocol::Path>& out) {
    Error error;
    out = protocol::ParsePath(text, error);
    if (!out) return error;
    // out is already filled when the kind is wrong, so callers may use it only after an empty
    // return.
    if (out->IsDocument() != document)
        return Error{protocol::codes::kInvalidPath,
                     document ? "a document path is needed" : "a collection path is needed"};
    return std::nullopt;
}

}  // namespace

InMemoryDocumentDatabase::InMemoryDocumentDatabase(std::shared_ptr<InMemoryBackend> backend,
                                                   engine::MainQueuePoster queue)
    : backend_(std::move(backend)), queue_(queue) {}

void InMemoryDocumentDatabase::Get(const std::string& path, DocumentCallback done) {
    Result<DocumentSnapshot> result;
    std::optional<protocol::Path> where;
    // The result is fixed here, at the time of the call; writes made before the posted callback
    // runs do not show in it.
    const bool failing = backend_->Failing(InMemoryOperation::DocumentRead);
    result.error = failing ? Unavailable() : CheckPath(path, true, where);
    if (result.Ok()) {
        result.value = SnapshotFromMessage(where->Id(), backend_->Get(*where));
        // The cache stands in only while offline. A read made to fail through SetFailing alone
        // still reports its error, and an offline read of a path not in the cache gives
        // unavailable.
        cache_->Remember(path, result.value);
    } else if (auto cached = cache_->Lookup(path); cached && backend_->Offline()) {
        result = {std::nullopt, *cached};
    }
    queue_.Post([done, result] { done(result); });
}

void InMemoryDocumentDatabase::RunQuery(const protocol::Query& query, QueryCallback done) {
    Result<QuerySnapshot> result;
    if (backend_->Offline()) result.error = Unavailable();
    // The trip through JSON puts a query built in code through the same parser checks as one that
    // arrives as a message.
    auto checked = protocol::QueryFromJson(protocol::QueryToJson(query));
    if (result.Ok() && std::holds_alternative<Error>(checked))
        result.error = std::get<Error>(checked);
    if (result.Ok()) result.value = QuerySnapshotFromMessage(backend_->Query(query));
    queue_.Post([done, result] { done(result); });
}

// Shared by Set, Merge, Update and Delete, which differ only in the kind of mutation. The write
// carries no expected version, so it applies whatever version is stored.
void InMemoryDocumentDatabase::Write(protocol::MutationKind kind, const std::string& path,
                                     Value fields, WriteCallback done) {
    std::optional<protocol::Path> where;
    const bool failing = backend_->Failing(InMemoryOperation::DocumentWrite);
    Status status = failing ? Unavailable() : CheckPath(path, true, where);
    // Delete is exempt because its fields are just an empty object.
    if (!status && kind != protocol::MutationKind::Delete) status = protocol::CheckFields(fields);
    if (!status)
        status =
            backend_->Commit({protocol::Mutation{kind, *where, std::move(fields), std::nullopt}});
    // Listener snapshots are posted inside the backend's Commit, hence before this status. Unlike
    // the read callbacks, done may be empty here.
    queue_.Post([done, status] {
        if (done) done(status);
    });
}

void InMemoryDocumentDatabase::Set(const std::string& path, Value fields, WriteCallback done) {
    Write(protocol::MutationKind::Set, path, std::move(fields), std::move(done));
}

void InMemoryDocumentDatabase::Merge(const std::string& path, Value fields, WriteCallback done) {
    Write(protocol::MutationKind::Merge, path, std::move(fields), std::move(done));
}

void InMemoryDocumentDatabase::Update(const std::string& path, Value fields, WriteCallback done) {
    Write(protocol::MutationKind::Update, path, std::move(fields), std::move(done));
}

void InMemoryDocumentDatabase::Delete(const std::string& path, WriteCallback done) {
    Write(protocol::MutationKind::Delete, path, Value::object(), std::move(done));
}

void InMemoryDocumentDatabase::Add(const std::string& collection, Value fields, AddCallback done) {
    Result<std::string> result;
    std::optional<protocol::Path> where;
    const bool failing = backend_->Failing(InMemoryOperation::DocumentWrite);
    result.error = failing ? Unavailable() : CheckPath(collection, false, where);
    if (result.Ok()) result.error = protocol::CheckFields(fields);
    if (result.Ok()) {
        result.value = backend_->NewId();
        // Expected version 0 means the document must not exist yet, so an id already in use is
        // refused instead of overwritten. The value holds the new id even if the commit fails;
        // callers must look at the error first.
        result.error = backend_->Commit({protocol::Mutation{
            protocol::MutationKind::Set, where->Child(result.value), std::move(fields), 0}});
    }
    queue_.Post([done, result] { done(result); });
}

void InMemoryDocumentDatabase::Commit(std::vector<protocol::Mutation> writes, WriteCallback done) {
    Status status =
        backend_->Failing(InMemoryOperation::DocumentWrite) ? Unavailable() : Status{};
    // Keeps the first error found and skips the remaining checks; one bad write stops the whole
    // batch before it reaches the backend.
    for (const auto& w : writes) {
        if (!status && w.kind != protocol::MutationKind::Delete)
            status = protocol::CheckFields(w.fields);
    }
    if (!status) status = backend_->Commit(writes);
    queue_.Post([done, status] {
        if (done) done(status);
    });
}

ListenerRegistration InMemoryDocumentDatabase::ListenDocument(
    const std::string& path, std::function<void(DocumentSnapshot)> onSnapshot) {
    std::optional<protocol::Path> where;
    // A bad path gives a registration that does nothing, and onSnapshot is never called.
    if (CheckPath(path, true, where)) return ListenerRegistration([] {});
    // Runs on the thread that commits, so the cache is up to date before the queued onSnapshot
    // runs. The first snapshot is decoded during this call, which fills the cache before the
    // registration is returned.
    auto decode = [cache = cache_, path, id = where->Id()](const Value& snapshot) {
        auto s = SnapshotFromMessage(id, snapshot);
        cache->Remember(path, s);
        return s;
    };
    return ListenOnQueue(queue_, backend_, *where, std::move(decode), std::move(onSnapshot));
}

ListenerRegistration InMemoryDocumentDatabase::ListenCollection(
    const std::string& path, std::function<void(QuerySnapshot)> onSnapshot) {
    std::optional<protocol::Path> where;
    if (CheckPath(path, false, where)) return ListenerRegistration([] {});
    // Hands the whole collection to the cache, so its documents can serve later offline reads by
    // Get.
    auto decode = [cache = cache_, path](const Value& snapshot) {
        auto s = QuerySnapshotFromMessage(snapshot);
        cache->RememberCollection(path, s);
        return s;
    };
    return ListenOnQueue(queue_, backend_, *where, std::move(decode), std::move(onSnapshot));
}

}  // namespace services
