#pragma once
// The engine's log is the process's log: "log" for diagnostics, "error" for failures,
// "debug" for bulky detail (see base/Log.hpp).
#include "base/Log.hpp"

namespace engine {

using base::Log;
using base::Logger;
using base::LogDebug;
using base::LogError;
using base::LogLevel;

}  // namespace engine
