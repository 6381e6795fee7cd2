#pragma once
// How much one user may keep under the paths it owns (users/<uid> and below).
#include <cstddef>
#include <optional>
#include <vector>

#include "protocol/Error.hpp"
#include "protocol/Mutation.hpp"
#include "server/Store.hpp"

namespace server {

/// The limits of one user's storage.
struct StorageQuota {
    /// Documents under users/<uid> (its own document and its room entries).
    std::size_t documents = 2000;
    /// Encoded bytes of those documents.
    std::size_t bytes = 16u << 20;
};

/// Why `batch` would take a user past `quota`, judged against what `store` holds now;
/// none when every owner it writes for stays within it. Deletes and shrinking writes are
/// always allowed.
std::optional<protocol::Error> CheckQuota(Store& store, const StorageQuota& quota,
                                          const std::vector<protocol::Mutation>& batch);

}  // namespace server
