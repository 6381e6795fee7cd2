/*
 * Measures frames on a monotonic clock; a 3-second stall yields 0.1 and is dropped.
 */
#include "engine/Time.hpp"

#include <algorithm>

namespace engine {

double RealClock::NextFrame() {
    const auto now = std::chrono::steady_clock::now();
    const double seconds = std::chrono::duration<double>(now - last_).count();
    last_ = now;
    return std::clamp(seconds, 0.0, 0.1);
}

}  // namespace engine
