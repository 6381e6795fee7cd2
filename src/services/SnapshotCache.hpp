#pragma once
// The last known state of documents this client has read or listened to: what a read
// answers with while the service cannot be reached.
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "services/Types.hpp"

namespace services {

/// Documents by canonical path; thread-safe.
class SnapshotCache {
  public:
    /// Keeps `snapshot` as the latest state of `path` (any spelling of the path).
    void Remember(const std::string& path, const DocumentSnapshot& snapshot);
    /// Keeps every document of a collection snapshot.
    void RememberCollection(const std::string& collection, const QuerySnapshot& snapshot);
    /// The latest known state of `path`, or none.
    std::optional<DocumentSnapshot> Lookup(const std::string& path) const;

  private:
    mutable std::mutex mutex_;
    std::map<std::string, DocumentSnapshot> docs_;
};

}  // namespace services
