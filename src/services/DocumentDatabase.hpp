#pragma once
// The document database the online game talks to; every callback runs on the main thread.
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/MainThreadQueue.hpp"
#include "protocol/Mutation.hpp"
#include "protocol/Query.hpp"
#include "services/Types.hpp"

namespace services {

/// Documents and collections by path.
class DocumentDatabase {
  public:
    using WriteCallback = std::function<void(Status)>;
    using DocumentCallback = std::function<void(Result<DocumentSnapshot>)>;
    using QueryCallback = std::function<void(Result<QuerySnapshot>)>;
    using AddCallback = std::function<void(Result<std::string>)>;
    /// Computes the fields to update from the document as read; none abandons the transaction.
    using TransactionFunction = std::function<std::optional<Value>(const DocumentSnapshot&)>;

    virtual ~DocumentDatabase() = default;
    /// Reads a document.
    virtual void Get(const std::string& path, DocumentCallback done) = 0;
    /// Runs a query; a bare collection path lists the whole collection.
    virtual void RunQuery(const protocol::Query& query, QueryCallback done) = 0;
    /// Reads a whole collection.
    void GetCollection(const std::string& path, QueryCallback done);
    /// Replaces a document.
    virtual void Set(const std::string& path, Value fields, WriteCallback done) = 0;
    /// Writes the given fields, keeps the others, creates the document if missing.
    virtual void Merge(const std::string& path, Value fields, WriteCallback done) = 0;
    /// Writes the given fields of an existing document; fails with not_found otherwise.
    virtual void Update(const std::string& path, Value fields, WriteCallback done) = 0;
    /// Adds a document with a generated id to a collection; gives the id.
    virtual void Add(const std::string& collection, Value fields, AddCallback done) = 0;
    /// Deletes a document (deleting a missing one succeeds).
    virtual void Delete(const std::string& path, WriteCallback done) = 0;
    /// Applies several writes atomically; a write with ifVersion fails the whole commit
    /// with conflict when its document has changed.
    virtual void Commit(std::vector<protocol::Mutation> writes, WriteCallback done) = 0;
    /// Live document listener: a snapshot at once, then one per change, until stopped.
    virtual ListenerRegistration ListenDocument(
        const std::string& path, std::function<void(DocumentSnapshot)> onSnapshot) = 0;
    /// Live collection listener.
    virtual ListenerRegistration ListenCollection(
        const std::string& path, std::function<void(QuerySnapshot)> onSnapshot) = 0;
    /// Reads `path`, lets `update` compute fields and writes them only if the document has not
    /// changed since the read, retrying a few times on conflict.
    void RunTransaction(const std::string& path, TransactionFunction update, WriteCallback done);

  protected:
    /// Listens on `where` through `source` (whose Listen gives the id its Unlisten takes):
    /// `decode` makes each message a snapshot on the delivering thread, and `onSnapshot` gets
    /// it from `queue` unless the registration stopped meanwhile. Stopping holds `source` weakly.
    template <typename Source, typename Where, typename Decode, typename Snapshot>
    static ListenerRegistration ListenOnQueue(engine::MainQueuePoster queue,
                                              const std::shared_ptr<Source>& source,
                                              const Where& where, Decode decode,
                                              std::function<void(Snapshot)> onSnapshot) {
        auto stopped = std::make_shared<std::atomic<bool>>(false);
        auto id = source->Listen(where, [queue, stopped, decode = std::move(decode),
                                         onSnapshot = std::move(onSnapshot)](const Value& message) {
            queue.Post([stopped, onSnapshot, snapshot = decode(message)] {
                if (!*stopped) onSnapshot(snapshot);
            });
        });
        return ListenerRegistration([weak = std::weak_ptr<Source>(source), id, stopped] {
            *stopped = true;
            if (auto s = weak.lock()) s->Unlisten(id);
        });
    }
};

}  // namespace services
