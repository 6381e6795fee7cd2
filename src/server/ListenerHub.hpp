#pragma once
// Live listeners: who listens to which document or collection, and the snapshots they get.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "server/AccessRules.hpp"
#include "server/Client.hpp"
#include "server/Metrics.hpp"
#include "server/Store.hpp"

namespace server {

/// Registrations by path. A document listener gets its document at once and again on each
/// change; a collection listener gets the whole collection at once and afterwards only the
/// documents that changed.
class ListenerHub {
  public:
    ListenerHub(Store& store, const AccessRules& rules, MetricsRegistry& metrics);
    /// Reads the first snapshot of `path`, registers listener `id` of `client`, calls
    /// `accepted` and sends the snapshot. When the read throws, nothing is registered.
    void Add(const std::shared_ptr<Client>& client, std::int64_t id, const protocol::Path& path,
             const std::function<void()>& accepted);
    /// Stops one listener; false when the client holds no such listener.
    bool Remove(const Client& client, std::int64_t id);
    /// Stops every listener of a client.
    void RemoveAll(const Client& client);
    /// Number of listeners the client holds.
    std::size_t CountFor(const Client& client) const;
    /// Delivers the snapshots that `changes` cause, one per committed batch, in order. Reads
    /// no storage: collections are kept up to date from the changes themselves.
    /// `beforeSend` runs once the listened collections hold the changes, before the sends.
    void Publish(const std::vector<Change>& changes, const std::function<void()>& beforeSend = {});
    /// Re-reads every listened document and collection and delivers what differs from what
    /// the listeners were last sent: the changes that went unheard. Throws when a read fails.
    void Resync();

  private:
    struct Registration {
        std::weak_ptr<Client> client;
        std::int64_t id = 0;
        protocol::Path path;
        std::int64_t lastVersion = 0;
        bool exists = false;
    };
    using Collection = std::map<std::string, protocol::DocumentEntry>;
    using Registrations = std::vector<std::shared_ptr<Registration>>;
    using BodyFor = std::function<protocol::Value(const Caller&)>;
    struct Delivery {
        std::shared_ptr<Client> client;
        Outgoing message;
    };
    using Deliveries = std::vector<Delivery>;
    void AddLocked(const std::shared_ptr<Client>& client, std::int64_t id,
                   const protocol::Path& path, const std::function<void()>& accepted,
                   Deliveries& out);
    void PublishLocked(const std::vector<Change>& changes, Deliveries& out);
    std::vector<Change> MissedChanges();
    void Deliver(const Registrations& to, const protocol::Path& path, const BodyFor& body,
                 Deliveries& out, std::vector<std::string> owners = {});
    static void SendAll(Deliveries& out);
    void PublishDocument(const Change& change, Deliveries& out);
    void PublishCollection(const protocol::Path& collection,
                           const std::vector<const Change*>& changed, Deliveries& out);
    const Collection& CachedCollection(const protocol::Path& path);
    void KeepIdle(const std::string& key);
    static bool Apply(Collection& docs, const Change& change);

    Store& store_;
    const AccessRules& rules_;
    Counter& snapshotsSent_;
    Gauge& registrations_;
    // Taken before mutex_; keeps snapshots in publish order while they are sent.
    std::mutex sendOrder_;
    mutable std::mutex mutex_;
    std::unordered_map<std::string, Registrations> byPath_;
    std::map<const Client*, std::map<std::int64_t, std::shared_ptr<Registration>>> byClient_;
    // The listened collections as of the last published change, and a few that lost their
    // last listener (oldest first), so listening again costs no read.
    std::unordered_map<std::string, Collection> collections_;
    std::deque<std::string> idle_;
};

}  // namespace server
