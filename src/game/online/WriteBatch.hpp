#pragma once
// Writes gathered for one atomic commit; a path that is not a document path (an id that
// came from another device) spoils the batch instead of being sent.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "protocol/Mutation.hpp"

namespace game::online {

class WriteBatch {
  public:
    /// Adds a write of the document at `path`, applied only at `ifVersion` when given.
    void Add(protocol::MutationKind kind, const std::string& path, protocol::Value fields,
             std::optional<std::int64_t> ifVersion = std::nullopt);
    /// False once a path was refused (it is named in the log).
    bool Ok() const { return ok_; }
    /// The writes, in the order added.
    std::vector<protocol::Mutation> Take() { return std::move(writes_); }

  private:
    std::vector<protocol::Mutation> writes_;
    bool ok_ = true;
};

}  // namespace game::online
