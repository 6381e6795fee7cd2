#pragma once
// The loop of a service's I/O thread: an exception from a handler must not end the game.
#include <utility>  // before Asio: its coroutine header in Boost 1.74 forgets it

#include <boost/asio/io_context.hpp>
#include <exception>
#include <string>

#include "engine/Log.hpp"

namespace services {

/// Runs `ioc` until it runs out of work. An exception from a handler is logged under `what`,
/// then `afterFault()` runs on this thread and the loop goes on.
template <typename AfterFault>
void RunLogged(boost::asio::io_context& ioc, const std::string& what, AfterFault afterFault) {
    for (;;) {
        try {
            ioc.run();
            return;
        } catch (const std::exception& e) {
            engine::LogError(what + ": " + e.what());
            afterFault();
        }
    }
}

}  // namespace services
