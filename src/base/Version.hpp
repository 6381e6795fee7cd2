#pragma once
// The release every program of this build belongs to.
#include <string>

namespace base {

/// The version, as "--version" prints it ("0.1").
std::string Version();

}  // namespace base
