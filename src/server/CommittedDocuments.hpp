#pragma once
// Documents as the last commits left them, for the checks a commit runs: the access and
// quota rules read the same few records (a room, its owner record, a user's usage) on every
// write. Only the committer writes the file, so what it committed is what the file holds.
#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>

#include "protocol/Query.hpp"

namespace server {

/// Committed documents (or their absence) by path, up to a bound; the committer's alone.
class CommittedDocuments {
  public:
    /// Keeps up to `capacity` paths, each document under `maxBytes` of JSON.
    explicit CommittedDocuments(std::size_t capacity = 16384, std::size_t maxBytes = 16384);
    /// The committed state of `path` (none: no document), or nullptr when not known.
    const std::optional<protocol::DocumentEntry>* Find(const std::string& path) const;
    /// Remembers the committed state of `path`; `bytes` is the size of its JSON.
    void Remember(const std::string& path, std::optional<protocol::DocumentEntry> entry,
                  std::size_t bytes);
    /// Forgets everything (a failed commit: what was read inside it may not be committed).
    void Clear() { documents_.clear(); }

  private:
    std::size_t capacity_, maxBytes_;
    std::unordered_map<std::string, std::optional<protocol::DocumentEntry>> documents_;
};

}  // namespace server
