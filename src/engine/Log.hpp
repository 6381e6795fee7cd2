#pragma once
// The engine's log is the process's two-level log: "log" for diagnostics, "error" for
// failures (see base/Log.hpp).
#include "base/Log.hpp"

namespace engine {

using base::Log;
using base::Logger;
using base::LogError;
using base::LogLevel;

}  // namespace engine
