/*
 * The text comes from the QUARTET_VERSION macro, needed at compile time.
 */
#include "base/Version.hpp"

namespace base {

std::string Version() {
    return QUARTET_VERSION;
}

}  // namespace base
