// Fuzz target: any bytes as an HTTP request to the service port's plain handler, from
// loopback and from a stranger's address, and as the headers of a WebSocket upgrade.
// Nothing may crash, hang or throw; every request gets a response.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "MemoryStore.hpp"
#include "server/HttpSession.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz::MemoryStore store;
    static server::TokenSigner signer(std::string(32, 'f'));
    static server::DocumentService service(store, signer);
    static server::SharedState state(service, {});
    namespace http = server::http;
    http::request_parser<http::string_body> parser;
    parser.body_limit(16384);
    server::beast::error_code ec;
    parser.eager(true);
    parser.put(server::net::buffer(data, size), ec);
    if (ec || !parser.is_done()) return 0;
    const auto& request = parser.get();
    try {
        for (const char* from : {"127.0.0.1", "192.0.2.1"}) {
            auto response = server::HandleHttp(request, state, server::net::ip::make_address(from));
            if (response.result_int() < 200 || response.result_int() > 599) std::abort();
        }
        auto origin = request[http::field::origin];
        state.MayComeFrom(std::string_view(origin.data(), origin.size()));
    } catch (...) {
        std::abort();  // the session would answer 500; here it is a finding
    }
    return 0;
}
