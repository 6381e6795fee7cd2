#pragma once
// One plain HTTP request to a test server on loopback, with chosen headers and source address.
#include <map>
#include <string>

#include <utility>  // before Asio: its coroutine header in Boost 1.74 forgets it

#include <boost/beast/http.hpp>

namespace testsupport {

/// GET `target` from 127.0.0.1:`port`, sent from `from` (a loopback address); throws when
/// the connection fails or closes without an answer.
boost::beast::http::response<boost::beast::http::string_body> HttpGet(
    unsigned short port, const std::string& target,
    const std::map<std::string, std::string>& headers = {}, const std::string& from = "127.0.0.1");

/// POST `form` (application/x-www-form-urlencoded) to `target` on 127.0.0.1:`port`.
boost::beast::http::response<boost::beast::http::string_body> HttpPostForm(
    unsigned short port, const std::string& target, std::string form);

/// The headers of a WebSocket upgrade request, with `origin` when not empty.
std::map<std::string, std::string> UpgradeHeaders(const std::string& origin);

}  // namespace testsupport
