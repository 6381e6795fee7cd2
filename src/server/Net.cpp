/*
 * Drops the error codes that ordinary closes, cancels, timeouts and peer resets produce, and logs
 * the rest under the operation's name.
 */
#include "server/Net.hpp"

#include "base/Log.hpp"

namespace server {

void fail(beast::error_code ec, const char* what) {
    if (ec == net::error::operation_aborted || ec == websocket::error::closed ||
        ec == net::error::eof || ec == beast::error::timeout ||
        ec == net::error::connection_reset || ec == http::error::end_of_stream)
        return;
    base::Log(std::string(what) + ": " + ec.message());
}

}  // namespace server
