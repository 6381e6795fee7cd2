#pragma once
// What a failed connection attempt says about why the service cannot be reached.
#include <boost/system/error_code.hpp>

#include "engine/NetworkStatus.hpp"

namespace services {

/// The reason a player can act on behind `ec`, the error that ended an attempt.
engine::Unreachable UnreachableReason(const boost::system::error_code& ec);

}  // namespace services
