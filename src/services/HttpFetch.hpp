#pragma once
// One plain HTTP GET on an I/O context (profile pictures from the service host).
#include <functional>
#include <string>

#include <utility>  // before Asio: its coroutine header in Boost 1.74 forgets it

#include <boost/asio/io_context.hpp>

namespace services {

/// Fetches `target` from host:port; `done` gets (status, body) on the context's thread,
/// status 0 when the host cannot be reached or the answer does not arrive in 10 s.
void FetchHttp(boost::asio::io_context& ioc, const std::string& host, unsigned short port,
               const std::string& target, std::function<void(int, std::string)> done);

}  // namespace services
