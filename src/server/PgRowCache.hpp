#pragma once
// What one instance last knew of the stored rows its commits touch.
#include <cstddef>
#include <cstdint>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "protocol/Query.hpp"

namespace server {

/// Rows by path string, least recently used dropped first once over a byte budget. A commit
/// assumes them and the database checks them under its locks, so a stale row costs a retry,
/// never a wrong write. Thread-safe.
class PgRowCache {
  public:
    /// A row as known: its document (none: no row) and the version that ordered it (a
    /// deletion's own version, or 0 for a row never seen).
    struct Known {
        std::optional<protocol::DocumentEntry> entry;
        std::int64_t version = 0;
        friend bool operator==(const Known&, const Known&) = default;
    };

    /// A cache of about `budgetBytes` of document bodies.
    explicit PgRowCache(std::size_t budgetBytes);
    /// The row of `path`, if known.
    std::optional<Known> Find(const std::string& path);
    /// Records `known` (a body of `bytes`) unless a newer version of `path` is known.
    void Offer(const std::string& path, Known known, std::size_t bytes);
    /// Records `known` whatever was known before: the database's own answer under its locks.
    void Replace(const std::string& path, Known known, std::size_t bytes);
    /// Drops every row (changes may have gone unheard).
    void Clear();

  private:
    struct Slot {
        std::string path;
        Known known;
        std::size_t bytes;
    };
    void Store(const std::string& path, Known known, std::size_t bytes, bool onlyNewer);
    void Drop(std::list<Slot>::iterator slot);

    std::mutex mutex_;
    std::size_t budget_, bytes_ = 0;
    std::list<Slot> recent_;  // most recently used first
    std::unordered_map<std::string, std::list<Slot>::iterator> byPath_;
};

}  // namespace server
