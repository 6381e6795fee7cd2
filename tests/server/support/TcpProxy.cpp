/*
 * Relays loopback connections and fakes outages on them. One thread runs the accept loop; a
 * connection taken in normal operation becomes a Tunnel with two independent pumps, one per
 * direction. The lists of tunnels and held sockets are touched on that thread alone: calls from
 * the test set atomic flags or post work to it. Pending handlers own the objects they use through
 * shared pointers, so closing the sockets is what lets everything end.
 */
#include "TcpProxy.hpp"

#include <utility>  // before Asio: its coroutine header in Boost 1.74 forgets it

#include <array>
#include <boost/asio.hpp>
#include <list>
#include <future>
#include <thread>

namespace testsupport {

namespace net = boost::asio;
using tcp = net::ip::tcp;

namespace {

// One client connection and its connection to the target, copying both ways.
struct Tunnel : std::enable_shared_from_this<Tunnel> {
    tcp::socket client, target;
    std::array<char, 16384> up{}, down{};
    // Refers to the proxy's own flag, so Silence() also acts on tunnels already open.
    const std::atomic<bool>& silent;
    Tunnel(tcp::socket c, const std::atomic<bool>& s)
        : client(std::move(c)), target(client.get_executor()), silent(s) {}
    // Reads again after the write has finished, so the buffer is not overwritten while being sent.
    // `self` keeps the sockets and buffer behind the references alive.
    void Pump(tcp::socket& from, tcp::socket& to, std::array<char, 16384>& buffer) {
        from.async_read_some(net::buffer(buffer), [self = shared_from_this(), &from, &to,
                                                   &buffer](boost::system::error_code ec,
                                                            std::size_t n) {
            if (ec) return self->Close();
            // What a silent link carries is lost.
            if (self->silent) return self->Pump(from, to, buffer);
            net::async_write(to, net::buffer(buffer, n),
                             [self, &from, &to, &buffer](boost::system::error_code ec, std::size_t) {
                                 if (ec) return self->Close();
                                 self->Pump(from, to, buffer);
                             });
        });
    }
    // Closing both sockets makes the other direction's pending operation fail too, which releases
    // the tunnel. A second call does nothing more.
    void Close() {
        boost::system::error_code ignored;
        client.close(ignored);
        target.close(ignored);
    }
};

}  // namespace

struct TcpProxy::Impl : std::enable_shared_from_this<Impl> {
    net::io_context ioc;
    tcp::acceptor acceptor{ioc, tcp::endpoint(net::ip::make_address("127.0.0.1"), 0)};
    tcp::endpoint target;
    // Weak, so the list does not keep finished tunnels alive; Cut() clears the expired entries.
    std::list<std::weak_ptr<Tunnel>> tunnels;
    std::atomic<bool> down{false}, silent{false};
    // Kept open so that the peer sees a connection that never answers.
    std::list<tcp::socket> unanswered;
    std::atomic<int> refused{0};
    std::thread thread;

    void Accept() {
        acceptor.async_accept([self = shared_from_this()](boost::system::error_code ec,
                                                          tcp::socket socket) {
            if (ec) return;
            if (self->down) {
                ++self->refused;
                socket.close(ec);
            } else if (self->silent) {
                self->unanswered.push_back(std::move(socket));
            } else {
                auto t = std::make_shared<Tunnel>(std::move(socket), self->silent);
                self->tunnels.push_back(t);
                t->target.async_connect(self->target, [t](boost::system::error_code ec) {
                    if (ec) return t->Close();
                    t->Pump(t->client, t->target, t->up);
                    t->Pump(t->target, t->client, t->down);
                });
            }
            self->Accept();
        });
    }
    void Cut() {
        for (auto& weak : tunnels)
            if (auto t = weak.lock()) t->Close();
        tunnels.clear();
        unanswered.clear();
    }
};

TcpProxy::TcpProxy(unsigned short targetPort) : impl_(std::make_shared<Impl>()) {
    impl_->target = tcp::endpoint(net::ip::make_address("127.0.0.1"), targetPort);
    // Queued before the thread starts, as run() returns at once when it has no work.
    impl_->Accept();
    impl_->thread = std::thread([impl = impl_] { impl->ioc.run(); });
}

TcpProxy::~TcpProxy() {
    // With the acceptor and tunnels closed every handler finishes and run() returns; none
    // is left holding the Impl.
    net::post(impl_->ioc, [impl = impl_] {
        impl->Cut();
        boost::system::error_code ignored;
        impl->acceptor.close(ignored);
    });
    impl_->thread.join();
}

unsigned short TcpProxy::Port() const {
    return impl_->acceptor.local_endpoint().port();
}

// Returns after the cut is done. Called on the proxy's own thread, it would wait for itself.
void TcpProxy::CutTunnels() {
    std::promise<void> done;
    net::post(impl_->ioc, [&] {
        impl_->Cut();
        done.set_value();
    });
    done.get_future().wait();
}

void TcpProxy::Down() {
    // Set before the cut, so a client that reconnects at once is already refused.
    impl_->down = true;
    CutTunnels();
}

void TcpProxy::Silence() {
    impl_->silent = true;
}

void TcpProxy::Up() {
    impl_->down = false;
    if (!impl_->silent) return;
    // Cut while still silent: otherwise an old tunnel could resume with a gap in its stream.
    CutTunnels();
    impl_->silent = false;
}

int TcpProxy::RefusedAttempts() const {
    return impl_->refused;
}

std::string WithPort(const std::string& url, unsigned short port) {
    auto at = url.find('@');
    auto colon = url.find(':', at == std::string::npos ? url.find("//") + 2 : at);
    auto slash = url.find('/', colon);
    return url.substr(0, colon + 1) + std::to_string(port) + url.substr(slash);
}

}  // namespace testsupport
