/*
 * Turns an asynchronous WebSocket conversation into blocking calls. A reader thread sorts incoming
 * messages into two queues, pushes and everything else, while the calling thread writes requests
 * and waits on a condition variable for an answer. One mutex guards both queues and the open flag,
 * and the reader wakes the waiters after each message and once more when a read fails, which ends
 * it.
 */
#include "WsTestClient.hpp"

#include <utility>  // before Asio: its coroutine header in Boost 1.74 forgets it

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <stdexcept>

namespace testsupport {

namespace net = boost::asio;
namespace beast = boost::beast;
using tcp = net::ip::tcp;
using nlohmann::json;

struct WsTestClient::Impl {
    net::io_context ioc;
    beast::websocket::stream<tcp::socket> ws{ioc};
    std::thread reader;
    mutable std::mutex mutex;
    std::condition_variable arrived;
    std::deque<json> responses, pushes;
    bool open = true;
};

WsTestClient::WsTestClient(unsigned short port) : impl_(std::make_unique<Impl>()) {
    auto& d = *impl_;
    d.ws.next_layer().connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), port));
    // Allows messages up to 8 << 20 = 8388608 bytes; a larger one makes the read fail, and the
    // reader then marks the connection as closed.
    d.ws.read_message_max(8u << 20);
    d.ws.handshake("127.0.0.1:" + std::to_string(port), "/");
    d.reader = std::thread([&d] {
        for (;;) {
            beast::flat_buffer buffer;
            beast::error_code ec;
            d.ws.read(buffer, ec);
            // Taken only after the blocking read, so callers can use the queues while the reader
            // waits.
            std::lock_guard lock(d.mutex);
            if (ec) {
                d.open = false;
                d.arrived.notify_all();
                return;
            }
            // Parsing does not throw here: malformed text becomes a discarded value, which is no
            // object and so lands among the responses.
            json message = json::parse(beast::buffers_to_string(buffer.data()), nullptr, false);
            (message.is_object() && message.contains("push") ? d.pushes : d.responses)
                .push_back(message);
            d.arrived.notify_all();
        }
    });
}

WsTestClient::~WsTestClient() {
    // Shutting down ends the reader's blocking read; the socket closes only once it is gone.
    beast::error_code ec;
    impl_->ws.next_layer().shutdown(tcp::socket::shutdown_both, ec);
    impl_->reader.join();
    impl_->ws.next_layer().close(ec);
}

json WsTestClient::CallRaw(const std::string& text, std::chrono::milliseconds timeout) {
    auto& d = *impl_;
    {
        std::lock_guard lock(d.mutex);
        // No id is matched in this call, so an answer left over from an earlier one would be taken
        // for the answer to this text.
        d.responses.clear();
    }
    beast::error_code ec;
    d.ws.text(true);
    d.ws.write(net::buffer(text), ec);
    if (ec) return json{{"closed", true}};
    std::unique_lock lock(d.mutex);
    if (!d.arrived.wait_for(lock, timeout, [&] { return !d.responses.empty() || !d.open; }))
        return json{{"timeout", true}};
    // Empty at this point means the connection closed; a message received before that is still
    // returned.
    if (d.responses.empty()) return json{{"closed", true}};
    json r = d.responses.front();
    d.responses.pop_front();
    return r;
}

json WsTestClient::Call(json request, std::chrono::milliseconds timeout) {
    if (!request.contains("id")) request["id"] = nextId_++;
    auto id = request["id"];
    // One deadline covers the whole call, so messages with other ids do not extend the wait.
    auto deadline = std::chrono::steady_clock::now() + timeout;
    auto& d = *impl_;
    beast::error_code ec;
    d.ws.text(true);
    d.ws.write(net::buffer(request.dump()), ec);
    if (ec) return json{{"closed", true}};
    std::unique_lock lock(d.mutex);
    for (;;) {
        // Answers with other ids stay queued. The search comes before the open check, so an answer
        // received just before the connection closed is still returned.
        for (auto it = d.responses.begin(); it != d.responses.end(); ++it) {
            if ((*it)["id"] == id) {
                json r = *it;
                d.responses.erase(it);
                return r;
            }
        }
        if (!d.open) return json{{"closed", true}};
        if (d.arrived.wait_until(lock, deadline) == std::cv_status::timeout)
            return json{{"timeout", true}};
    }
}

std::optional<json> WsTestClient::NextPush(std::chrono::milliseconds timeout) {
    auto& d = *impl_;
    std::unique_lock lock(d.mutex);
    if (!d.arrived.wait_for(lock, timeout, [&] { return !d.pushes.empty() || !d.open; }))
        return std::nullopt;
    // The wait also ends when the connection closes, and then there may be nothing to return.
    if (d.pushes.empty()) return std::nullopt;
    json p = d.pushes.front();
    d.pushes.pop_front();
    return p;
}

bool WsTestClient::Open() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->open;
}

std::string WsTestClient::SignInAnonymously() {
    auto r = Call({{"op", "auth.anonymous"}});
    if (!r.value("ok", false)) throw std::runtime_error("anonymous sign-in failed: " + r.dump());
    return r["uid"].get<std::string>();
}

}  // namespace testsupport
