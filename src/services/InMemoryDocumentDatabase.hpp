/*
 * Declares a document database that answers from an InMemoryBackend passed in by its creator. The
 * backend is held by shared pointer, so several databases can work on the same documents, while
 * queue_ and cache_ belong to one instance. Results of reads, writes and listeners reach the
 * caller through the callbacks passed in, not through return values.
 */
#pragma once
// DocumentDatabase on an InMemoryBackend; completions still arrive through the main queue.
#include <memory>

#include "services/DocumentDatabase.hpp"
#include "services/InMemoryBackend.hpp"
#include "services/SnapshotCache.hpp"

namespace services {

/// The in-memory database of one simulated device.
class InMemoryDocumentDatabase : public DocumentDatabase {
  public:
    InMemoryDocumentDatabase(std::shared_ptr<InMemoryBackend> backend,
                             engine::MainQueuePoster queue);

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
    // Takes the mutation kind as a parameter, so writes that differ only in kind can go through
    // this one function.
    void Write(protocol::MutationKind kind, const std::string& path, Value fields,
               WriteCallback done);
    std::shared_ptr<InMemoryBackend> backend_;
    engine::MainQueuePoster queue_;
    // Created here and not passed in, so two databases on one backend start with separate caches.
    std::shared_ptr<SnapshotCache> cache_ = std::make_shared<SnapshotCache>();
};

}  // namespace services
