#include "engine/Sequence.hpp"

#include <string>

#include "engine/Log.hpp"

namespace engine {

void Sequence::promise_type::unhandled_exception() {
    // A failing sequence ends alone; nothing crosses the component boundary.
    try {
        std::rethrow_exception(std::current_exception());
    } catch (const std::exception& e) {
        LogError(std::string("timed sequence failed: ") + e.what());
    } catch (...) {
        LogError("timed sequence failed");
    }
}

}  // namespace engine
