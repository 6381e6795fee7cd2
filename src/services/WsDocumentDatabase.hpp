#pragma once
// DocumentDatabase over the service connection.
#include <map>
#include <memory>
#include <string>

#include "services/DocumentDatabase.hpp"
#include "services/ServiceConnection.hpp"
#include "services/SnapshotCache.hpp"

namespace services {

/// The real database client.
class WsDocumentDatabase : public DocumentDatabase {
  public:
    /// With `offlineCopies`, a read made while the service cannot be reached answers from the
    /// last state seen of the document (each one read or listened to is kept for it);
    /// without, such a read fails like any other request.
    explicit WsDocumentDatabase(std::shared_ptr<ServiceConnection> connection,
                                bool offlineCopies = true);

    void Get(const std::string& path, DocumentCallback done) override;
    void RunQuery(const protocol::Query& query, QueryCallback done) override;
    void Set(const std::string& path, Value fields, WriteCallback done) override;
    void Merge(const std::string& path, Value fields, WriteCallback done) override;
    void Update(const std::string& path, Value fields, WriteCallback done) override;
    void Add(const std::string& collection, Value fields, AddCallback done) override;
    void Delete(const std::string& path, WriteCallback done) override;
    void Commit(std::vector<protocol::Mutation> writes, WriteCallback done) override;
    ListenerRegistration ListenDocument(const std::string& path,
                                        std::function<void(DocumentSnapshot)> onSnapshot) override;
    ListenerRegistration ListenCollection(const std::string& path,
                                          std::function<void(QuerySnapshot)> onSnapshot) override;

  private:
    void Write(const char* op, const std::string& path, Value fields, WriteCallback done);
    std::shared_ptr<ServiceConnection> connection_;
    std::shared_ptr<SnapshotCache> cache_;  // none without offline copies
};

/// Reads a document snapshot out of a response or push message.
DocumentSnapshot SnapshotFromMessage(const std::string& id, const Value& message);
/// Reads a collection snapshot out of a response or push message.
QuerySnapshot QuerySnapshotFromMessage(const Value& message);

/// What a collection listener has seen: the server sends the whole collection first (and
/// after a reconnect), then only the documents that changed.
class CollectionView {
  public:
    /// Applies one snapshot message and returns the whole collection in id order.
    QuerySnapshot Apply(const Value& message);

  private:
    std::map<std::string, DocumentSnapshot> docs_;
};

}  // namespace services
