/*
 * Sorts the error that ended a connection attempt into the few reasons the game tells apart. The
 * checks run from name lookup through connecting and TLS to the protocol on top, and the first
 * match decides.
 */
#include "services/ConnectFailure.hpp"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <boost/asio/error.hpp>
#include <boost/asio/ssl/error.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/websocket/error.hpp>

namespace services {

engine::Unreachable UnreachableReason(const boost::system::error_code& ec) {
    namespace error = boost::asio::error;
    using engine::Unreachable;
    if (ec == error::host_not_found || ec == error::host_not_found_try_again ||
        ec == error::no_data || ec == error::no_recovery)
        return Unreachable::NameUnknown;
    if (ec == error::connection_refused) return Unreachable::ConnectionRefused;
    // OpenSSL packs library and reason into one value, so only the reason part is compared. Other
    // TLS errors mean the peer did not speak TLS as expected.
    if (ec.category() == error::get_ssl_category())
        return ERR_GET_REASON(static_cast<unsigned long>(ec.value())) ==
                       SSL_R_CERTIFICATE_VERIFY_FAILED
                   ? Unreachable::CertificateRefused
                   : Unreachable::NotTheService;
    if (ec == boost::beast::error::timeout || ec == error::timed_out ||
        ec == error::host_unreachable || ec == error::network_unreachable)
        return Unreachable::NoAnswer;
    // Something answered the handshake, but not as the service would.
    namespace http = boost::beast::http;
    namespace websocket = boost::beast::websocket;
    // Whole categories match here, so a declined WebSocket upgrade counts as well as a closed one.
    if (ec.category() == http::make_error_code(http::error::end_of_stream).category() ||
        ec.category() == websocket::make_error_code(websocket::error::closed).category() ||
        ec == boost::asio::ssl::error::stream_truncated)
        return Unreachable::NotTheService;
    // An error code holding no error also ends here.
    return Unreachable::Unknown;
}

}  // namespace services
