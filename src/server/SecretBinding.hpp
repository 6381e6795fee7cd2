#pragma once
// The database remembers which token secret signed its sessions, as a keyed digest, so that
// a lost or wrong secret file stops the server at start instead of refusing every session.
#include <string>

#include "server/Store.hpp"

namespace server {

/// The token secret of `path` for `store`'s sessions. A missing file is created when the
/// database has no sessions yet; one that is missing, or does not belong to the database,
/// throws unless `newSecret` (then every earlier session is refused, as logged).
std::string BoundSecret(Store& store, const std::string& path, bool newSecret);

}  // namespace server
