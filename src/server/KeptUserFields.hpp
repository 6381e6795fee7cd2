#pragma once
// Fills in the fields the service keeps on user records (name key, handle) for records
// written before the service kept them.
#include <cstddef>

#include "server/Store.hpp"

namespace server {

/// Adds the missing kept fields to every user record of `store`, the handles taken from the
/// accounts; returns how many records it updated. Safe while other instances write.
std::size_t FillKeptUserFields(Store& store);

}  // namespace server
