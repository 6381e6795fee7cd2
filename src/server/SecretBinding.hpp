#pragma once
// The database remembers which token secret signed its sessions, as a keyed digest, so that
// a lost or wrong secret file stops the server at start instead of refusing every session.
#include <optional>
#include <string>

#include "server/Store.hpp"

namespace server {

/// The token secret of `path` for `store`'s sessions. A missing file is created when the
/// database has no sessions yet; one that is missing, or does not belong to the database,
/// throws unless `newSecret` (then every earlier session is refused, as logged) or the
/// `previous` secret of a rotation is the one the database knows (then the new one takes its
/// place, and sessions of the previous one stay valid while it is given).
std::string BoundSecret(Store& store, const std::string& path, bool newSecret,
                        const std::optional<std::string>& previous = std::nullopt);

}  // namespace server
