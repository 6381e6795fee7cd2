#pragma once
// Who may read and write which document; docs/protocol.md states the same rules in words.
#include <optional>
#include <string>
#include <vector>

#include "protocol/Error.hpp"
#include "protocol/Mutation.hpp"
#include "protocol/Query.hpp"
#include "server/Store.hpp"

namespace server {

/// The signed-in user behind a request, none when nobody has signed in.
struct Caller {
    std::optional<std::string> uid;
    /// The handle of the user's social account; none for a guest.
    std::optional<std::string> handle = std::nullopt;
};

/// Access decisions over the document tree.
class AccessRules {
  public:
    /// `versionPath` names the one document that may be read before sign-in.
    explicit AccessRules(std::string versionPath);

    /// None when `caller` may read the document or collection at `path`, else the refusal;
    /// `read` reads the room records that say who may read a room's chat.
    std::optional<protocol::Error> CheckRead(const Caller& caller, const protocol::Path& path,
                                             const DocumentReader& read) const;
    /// The refusals that need no stored state (sign-in, closed paths), before queuing.
    std::optional<protocol::Error> CheckShape(const Caller& caller,
                                              const protocol::Mutation& mutation) const;
    /// The documents CheckCommit may read for `batch` besides those it writes.
    std::vector<protocol::Path> ReadsFor(const Caller& caller,
                                         const std::vector<protocol::Mutation>& batch) const;
    /// None when `caller` may commit `batch` over the state `read` shows (inside the commit's
    /// transaction); appends the room records the commit changes to `batch`.
    std::optional<protocol::Error> CheckCommit(const Caller& caller, const DocumentReader& read,
                                               std::vector<protocol::Mutation>& batch) const;
    /// The fields of the document at `path` as `caller` may see them.
    protocol::Value Project(const Caller& caller, const protocol::Path& path,
                            protocol::Value fields) const;

  private:
    /// Adds to the writes of user records the fields the service keeps for them.
    static void KeepUserFields(const Caller& caller, const DocumentReader& read,
                               std::vector<protocol::Mutation>& batch);
    std::string versionPath_;
};

}  // namespace server
