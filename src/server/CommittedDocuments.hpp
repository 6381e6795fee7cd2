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

/// Committed documents (or their absence) by path, within a budget; the committer's alone.
class CommittedDocuments {
  public:
    /// Keeps documents of under `maxBytes` of JSON each, up to `budget` bytes of JSON and
    /// paths together.
    explicit CommittedDocuments(std::size_t budget = 4u << 20, std::size_t maxBytes = 16384);
    /// The committed state of `path` (none: no document), or nullptr when not known.
    const std::optional<protocol::DocumentEntry>* Find(const std::string& path) const;
    /// Remembers the committed state of `path`; `bytes` is the size of its JSON.
    void Remember(const std::string& path, std::optional<protocol::DocumentEntry> entry,
                  std::size_t bytes);
    /// Forgets everything (a failed commit: what was read inside it may not be committed).
    void Clear();

  private:
    struct Known {
        std::optional<protocol::DocumentEntry> entry;
        std::size_t bytes = 0;
    };
    void Forget(const std::string& path);

    std::size_t budget_, maxBytes_, used_ = 0;
    std::unordered_map<std::string, Known> documents_;
};

}  // namespace server
