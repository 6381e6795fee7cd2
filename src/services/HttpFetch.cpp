#include "services/HttpFetch.hpp"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <memory>

namespace services {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;

void FetchHttp(net::io_context& ioc, const std::string& host, unsigned short port,
               const std::string& target, std::function<void(int, std::string)> done) {
    struct Fetch {
        explicit Fetch(net::io_context& ioc) : stream(ioc), resolver(ioc) {}
        beast::tcp_stream stream;
        beast::flat_buffer buffer;
        http::request<http::empty_body> request;
        http::response<http::string_body> response;
        tcp::resolver resolver;
    };
    auto f = std::make_shared<Fetch>(ioc);
    f->request = {http::verb::get, target, 11};
    f->request.set(http::field::host, host);
    f->stream.expires_after(std::chrono::seconds(10));
    auto fail = [done](beast::error_code) { done(0, {}); };
    f->resolver.async_resolve(
        host, std::to_string(port),
        [f, done, fail](beast::error_code ec, tcp::resolver::results_type r) {
            if (ec) return fail(ec);
            f->stream.async_connect(r, [f, done, fail](beast::error_code ec, const tcp::endpoint&) {
                if (ec) return fail(ec);
                http::async_write(
                    f->stream, f->request, [f, done, fail](beast::error_code ec, std::size_t) {
                        if (ec) return fail(ec);
                        http::async_read(f->stream, f->buffer, f->response,
                                         [f, done, fail](beast::error_code ec, std::size_t) {
                                             if (ec) return fail(ec);
                                             done(int(f->response.result_int()),
                                                  std::move(f->response.body()));
                                         });
                    });
            });
        });
}

}  // namespace services
