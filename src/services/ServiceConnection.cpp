/*
 * Keeps one WebSocket to the service alive and multiplexes requests, listeners and pushes over it.
 * The public methods post their work to the I/O context, so the connection's state is changed
 * there without locks; just the counter for local ids and the connected flag are atomics. An
 * attempt runs from Connect through resolving, TLS and the WebSocket handshake to Established,
 * which says hello, resumes a known session and then releases what waited. Failures on the way and
 * later ones end in Dropped, which fails the requests in flight and schedules the next Connect.
 * Callbacks carry the generation they were started in, so those of an earlier connection are
 * ignored.
 */
#include "services/ServiceConnection.hpp"

#include <utility>  // before Asio: its coroutine header in Boost 1.74 forgets it

#include <atomic>
#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/ssl/host_name_verification.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <deque>
#include <map>
#include <thread>

#include "engine/Log.hpp"
#include "protocol/Error.hpp"
#include "protocol/Limits.hpp"
#include "protocol/Message.hpp"
#include "services/ConnectFailure.hpp"
#include "services/HttpFetch.hpp"
#include "services/RunLogged.hpp"
#include "services/Types.hpp"

namespace services {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = net::ip::tcp;
namespace ssl = net::ssl;
using protocol::Value;
using Clock = std::chrono::steady_clock;

struct ServiceConnection::Impl : std::enable_shared_from_this<Impl> {
    // A request made while disconnected or while a sign-in is being checked. It has no id yet; it
    // gets one when it is sent.
    struct Unsent {
        std::string op;
        Value body;
        ResponseHandler handler;
        Clock::time_point deadline;
    };
    // A listener as the caller knows it, kept across connections. `serverId` is 0 until a listen
    // request has gone out on the current connection.
    struct ListenerEntry {
        std::string path;
        PushHandler handler;
        std::int64_t serverId = 0;
    };

    explicit Impl(net::io_context* context)
        : ownContext(context ? std::nullopt : std::make_optional<net::io_context>()),
          ioc(context ? *context : *ownContext) {
        // Without this guard `run()` would return as soon as nothing is pending, and the own
        // thread would end.
        if (ownContext) work.emplace(ioc.get_executor());
    }

    ConnectionOptions options;
    std::optional<engine::NetworkStatus> network;  // a copy: it shares the world's flag
    // Without a context of the caller's, one of its own with a thread to run it.
    std::optional<net::io_context> ownContext;
    // Must stay declared after `ownContext`, which it may refer to, and before the resolver,
    // timers and streams built on it: members are initialised in this order and destroyed in
    // reverse.
    net::io_context& ioc;
    std::optional<net::executor_work_guard<net::io_context::executor_type>> work;
    tcp::resolver resolver{ioc};
    net::steady_timer retryTimer{ioc};
    net::steady_timer graceTimer{ioc};
    net::steady_timer resumeTimer{ioc};
    std::optional<ssl::context> tls;
    // One of the two is open: plain or over TLS.
    std::optional<websocket::stream<beast::tcp_stream>> ws;
    std::optional<websocket::stream<beast::ssl_stream<beast::tcp_stream>>> wss;

    // Calls `fn` with the stream in use; the two have different types, so callers pass a generic
    // lambda. Connect must have created one of them first.
    template <typename Fn>
    void OnStream(Fn&& fn) {
        if (wss) {
            fn(*wss);
        } else {
            fn(*ws);
        }
    }
    beast::flat_buffer buffer;
    // The front element is the message being written; it stays here until its write completes.
    std::deque<std::string> writeQueue;
    bool ready = false, stopping = false, versionRefused = false;
    // While a session token waits for its resume to be answered, everything else is held:
    // sent on a connection that is not signed in it would be refused.
    bool holding = false, signedIn = false, uncheckedLogged = false;
    // `generation` goes up with each Connect and each Dropped. `nextId` is not reset on a
    // reconnect, so a late answer cannot match a newer request.
    std::int64_t generation = 0, nextId = 1;
    // Atomic because Listen draws the id on the caller's thread, before anything is posted.
    std::atomic<std::int64_t> nextLocal{1};
    std::chrono::milliseconds backoff{50}, resumeBackoff{50};
    std::map<std::int64_t, ResponseHandler> inFlight;
    std::deque<Unsent> unsent;
    std::map<std::int64_t, ListenerEntry> listeners;
    // Maps the listener id used on the current connection to the local id, which is the key of
    // `listeners`.
    std::map<std::int64_t, std::int64_t> byServerId;
    std::optional<std::string> sessionToken;
    ResponseHandler onResumed;
    std::function<void(const Value&)> onPush;
    std::vector<std::function<void()>> onSession;
    std::atomic<bool> connected{false};
    std::optional<engine::Unreachable> lastWhy;  // of the last failed attempt, while it lasts
    std::thread thread;

    void SetConnected(bool value) {
        connected = value;
        if (network) network->SetReachable(value);
        // Forgotten on success, so that the same reason is logged again if it returns after a
        // working connection.
        if (value) lastWhy.reset();
    }

    // An attempt that failed before the service answered: why, for the player, and in the
    // log once for each new reason (a refused certificate fails every retry alike).
    void AttemptFailed(const beast::error_code& ec) {
        const engine::Unreachable why = UnreachableReason(ec);
        if (network) network->SetWhy(why);
        if (lastWhy == why) return;
        lastWhy = why;
        engine::LogError("service not reachable: " + ec.message());
    }

    // Starts one attempt with a fresh stream. The callbacks hold a shared pointer, so the Impl
    // outlives whatever is still pending.
    void Connect() {
        if (stopping) return;
        std::int64_t gen = ++generation;
        if (tls) {
            wss.emplace(ioc, *tls);
            auto& layer = wss->next_layer();
            // The name for SNI, and the name (or address) the certificate must be valid for.
            beast::error_code notAnAddress;
            net::ip::make_address(options.host, notAnAddress);
            if (notAnAddress)
                SSL_set_tlsext_host_name(layer.native_handle(), options.host.c_str());
            layer.set_verify_callback(ssl::host_name_verification(options.host));
        } else {
            ws.emplace(ioc);
        }
        resolver.async_resolve(
            options.host, std::to_string(options.port),
            [self = shared_from_this(), gen](beast::error_code ec, tcp::resolver::results_type r) {
                if (ec || gen != self->generation) return self->Dropped(gen, ec);
                self->OnStream([&](auto& stream) {
                    // One limit for the TCP connect, the TLS handshake and the WebSocket handshake
                    // together: it is not renewed in between and ends with `expires_never` in
                    // Handshake.
                    beast::get_lowest_layer(stream).expires_after(std::chrono::seconds(5));
                    beast::get_lowest_layer(stream).async_connect(
                        r, [self, gen](beast::error_code ec, const tcp::endpoint&) {
                            if (ec) return self->Dropped(gen, ec);
                            self->SecureThenHandshake(gen);
                        });
                });
            });
    }

    void SecureThenHandshake(std::int64_t gen) {
        if (!wss) return Handshake(gen);
        wss->next_layer().async_handshake(ssl::stream_base::client,
                                          [self = shared_from_this(), gen](beast::error_code ec) {
                                              if (ec) return self->Dropped(gen, ec);
                                              self->Handshake(gen);
                                          });
    }

    void Handshake(std::int64_t gen) {
        OnStream([&](auto& stream) {
            // Messages are small and often wait for an answer, so they are not held back to be
            // merged.
            beast::get_lowest_layer(stream).socket().set_option(tcp::no_delay(true));
            // A longer message fails the read, which drops the connection.
            stream.read_message_max(protocol::kMaxMessageBytes);
            stream.async_handshake(
                options.host + ":" + std::to_string(options.port), "/",
                [self = shared_from_this(), gen, &stream](beast::error_code ec) {
                    if (ec || gen != self->generation) return self->Dropped(gen, ec);
                    // From here the WebSocket stream's own timeouts watch the connection; the
                    // limit set for connecting would otherwise cut it off after five seconds.
                    beast::get_lowest_layer(stream).expires_never();
                    stream.set_option(
                        websocket::stream_base::timeout::suggested(beast::role_type::client));
                    self->Established(gen);
                });
        });
    }

    // The order of sending matters: hello, then the resume, then listeners and waiting requests.
    // The first two use SendNow because Send would queue them while `holding` is set.
    void Established(std::int64_t gen) {
        ready = true;
        backoff = std::chrono::milliseconds(50);
        // Pipelined: the server handles one connection's messages in order.
        SendNow(
            "hello", {{"version", protocol::kProtocolVersion}},
            [self = shared_from_this()](const Value& r) {
                if (auto error = protocol::ResponseError(r);
                    error && error->code == protocol::codes::kVersionMismatch) {
                    engine::LogError("service speaks another protocol version: " + error->message);
                    if (self->network) self->network->SetWhy(engine::Unreachable::NotTheService);
                    // Talking on would only produce errors: hang up and stay away.
                    self->versionRefused = true;
                    self->Dropped(self->generation, net::error::connection_refused);
                }
            });
        SetConnected(true);
        // Before the requests that waited: they may need the session.
        if (sessionToken) {
            Resume(gen);
        } else {
            Release();
        }
        Read(gen);
    }

    // Sends what waited for the connection and its sign-in.
    void Release() {
        // Cleared before the loop below; otherwise Send would put each request back into `unsent`
        // and the loop would not end.
        holding = false;
        // Listeners go first, so they are in place before the waiting requests reach the service.
        for (auto& [local, entry] : listeners) Relisten(local);
        while (!unsent.empty()) {
            auto u = std::move(unsent.front());
            unsent.pop_front();
            Send(std::move(u.op), std::move(u.body), std::move(u.handler));
        }
    }

    // Asks the service to accept the stored token and holds back other requests until Resumed or
    // SetSessionToken releases them. ResumeLater calls it again on the same connection.
    void Resume(std::int64_t gen) {
        holding = true;
        signedIn = false;
        SendNow("auth.resume", {{"token", *sessionToken}},
                [self = shared_from_this(), gen](const Value& r) { self->Resumed(gen, r); });
    }

    // The service could not check the token (its database is away, it is busy): ask again.
    static bool Unchecked(const protocol::Error& error) {
        return error.code == protocol::codes::kUnavailable ||
               error.code == protocol::codes::kInternal ||
               error.code == protocol::codes::kRateLimited;
    }

    // Handles the answer to a resume. If the token could not be checked, holding goes on;
    // otherwise `onResumed` hears the result first, then the session handlers on success, and then
    // the held requests go out. A refused token releases them too, and they get whatever the
    // service answers to a client that is not signed in.
    void Resumed(std::int64_t gen, const Value& r) {
        // The answer may come too late: after a drop, or after SetSessionToken has already ended
        // the wait.
        if (gen != generation || !holding || !sessionToken) return;
        auto error = protocol::ResponseError(r);
        if (error && Unchecked(*error)) return ResumeLater(gen, *error);
        if (uncheckedLogged) engine::Log("service: the sign-in is checked again");
        uncheckedLogged = false;
        resumeBackoff = std::chrono::milliseconds(50);
        if (onResumed) onResumed(r);
        if (!error) {
            signedIn = true;
            SessionStarted();
        }
        Release();
    }

    // Asks again after a pause while requests stay held. Their grace period keeps running, so with
    // the default of 3 seconds a longer wait fails them as unavailable.
    void ResumeLater(std::int64_t gen, const protocol::Error& error) {
        if (!uncheckedLogged)
            engine::LogError("service: the sign-in could not be checked (" + error.message +
                             "); asking again");
        uncheckedLogged = true;
        // The service's own hint wins when it is longer. With the default cap the pauses are
        // otherwise 50, 100, 200, 400, 800, 1600 and then 2000 ms; a hint of 500 ms on the first
        // try waits 500 but still leaves the next step at 100.
        auto wait = std::max(resumeBackoff, std::chrono::milliseconds(error.retryAfterMs));
        resumeBackoff = std::min(resumeBackoff * 2, options.maxBackoff);
        resumeTimer.expires_after(wait);
        resumeTimer.async_wait([self = shared_from_this(), gen](beast::error_code ec) {
            if (ec || gen != self->generation || !self->holding || !self->sessionToken) return;
            self->Resume(gen);
        });
    }

    void SessionStarted() {
        for (auto& handler : onSession) handler();
    }

    // Sends the listen request for a local listener on the current connection.
    void Relisten(std::int64_t local) {
        auto& entry = listeners.at(local);
        // The service names a listener by the id of its listen request, so this must be read just
        // before SendNow uses the same number. If `nextId` is 7, the request goes out as 7 and
        // snapshots marked 7 lead back to `local`.
        std::int64_t serverId = nextId;
        entry.serverId = serverId;
        byServerId[serverId] = local;
        SendNow("listen", {{"path", entry.path}}, [](const Value& r) {
            if (auto error = protocol::ResponseError(r))
                engine::LogError("listener refused: " + error->message);
        });
    }

    // Reads one message, handles it, then starts the next read, so messages are handled in the
    // order they arrive. An exception from a handler skips the next read; Run repairs that by
    // dropping the connection.
    void Read(std::int64_t gen) {
        OnStream([&](auto& stream) {
            stream.async_read(buffer, [self = shared_from_this(), gen](beast::error_code ec,
                                                                       std::size_t) {
                if (ec || gen != self->generation) return self->Dropped(gen, ec);
                auto data = self->buffer.cdata();
                // Parses without exceptions: malformed text gives a discarded value, which
                // OnMessage ignores because it is not an object.
                Value message = Value::parse(
                    std::string_view(static_cast<const char*>(data.data()), data.size()), nullptr,
                    false);
                // The next read appends to this buffer, so the handled message must be gone from
                // it.
                self->buffer.consume(self->buffer.size());
                self->OnMessage(message);
                self->Read(gen);
            });
        });
    }

    // A message with a "push" field goes to a listener or to the push handler; otherwise it is
    // taken as a response and matched by its id. Unknown ids are ignored.
    void OnMessage(const Value& message) {
        if (!message.is_object()) return;
        if (auto push = message.find("push"); push != message.end()) {
            if (*push == "snapshot") {
                auto id = message.find("listener");
                if (id == message.end() || !id->is_number_integer()) return;
                auto local = byServerId.find(id->get<std::int64_t>());
                // Snapshots may still arrive for a listener that has just been removed.
                if (local == byServerId.end()) return;
                auto entry = listeners.find(local->second);
                if (entry != listeners.end() && entry->second.handler)
                    entry->second.handler(message);
            } else if (*push == "message" && onPush) {
                onPush(message);
            }
            return;
        }
        auto id = message.find("id");
        if (id == message.end() || !id->is_number_integer()) return;
        auto it = inFlight.find(id->get<std::int64_t>());
        if (it == inFlight.end()) return;
        // Moved out and erased before the call: a handler may drop the connection, as the one for
        // hello does, and Dropped would otherwise answer the same request again.
        auto handler = std::move(it->second);
        inFlight.erase(it);
        if (handler) handler(message);
    }

    // Sends now, or queues the request with a deadline while there is no connection or the sign-in
    // is pending.
    void Send(std::string op, Value body, ResponseHandler handler) {
        if (!ready || holding) {
            unsent.push_back({std::move(op), std::move(body), std::move(handler),
                              Clock::now() + options.offlineGrace});
            ArmGraceTimer();
            return;
        }
        SendNow(std::move(op), std::move(body), std::move(handler));
    }

    // Gives the request its id, remembers the handler and queues the text without asking whether
    // the connection is held. Call it only while `ready`.
    void SendNow(std::string op, Value body, ResponseHandler handler) {
        std::int64_t id = nextId++;
        body["id"] = id;
        body["op"] = std::move(op);
        inFlight[id] = std::move(handler);
        // A string that is not UTF-8 (a damaged file's) is sent replaced, never thrown on.
        writeQueue.push_back(body.dump(-1, ' ', false, Value::error_handler_t::replace));
        // A size of 1 means no write was running. Of three messages sent in a row the first starts
        // Write and the other two just queue; each completed write starts the next.
        if (writeQueue.size() == 1) Write(generation);
    }

    // Beast allows one write at a time on a stream, so the next starts only from the completion of
    // the last.
    void Write(std::int64_t gen) {
        OnStream([&](auto& stream) {
            stream.text(true);
            stream.async_write(net::buffer(writeQueue.front()),
                               [self = shared_from_this(), gen](beast::error_code ec, std::size_t) {
                                   // The queue now belongs to another connection, or was emptied;
                                   // popping would lose a message.
                                   if (gen != self->generation) return;
                                   if (ec) return self->Dropped(gen, ec);
                                   self->writeQueue.pop_front();
                                   if (!self->writeQueue.empty()) self->Write(gen);
                               });
        });
    }

    // Checks the waiting requests every 50 ms until none is left. Setting the timer anew cancels
    // the earlier wait, whose callback then returns at once.
    void ArmGraceTimer() {
        graceTimer.expires_after(std::chrono::milliseconds(50));
        graceTimer.async_wait([self = shared_from_this()](beast::error_code ec) {
            if (ec) return;
            auto now = Clock::now();
            // Looking at the front is enough: each request gets the same grace period, so
            // deadlines are in queue order.
            while (!self->unsent.empty() &&
                   (self->unsent.front().deadline <= now || self->stopping)) {
                auto u = std::move(self->unsent.front());
                self->unsent.pop_front();
                if (u.handler) u.handler(protocol::MakeErrorResponse(0, Unavailable()));
            }
            if (!self->unsent.empty()) self->ArmGraceTimer();
        });
    }

    // Ends the current connection or attempt, whichever step failed, and schedules the next one.
    // Requests already sent are answered as unavailable and not repeated, since the service may
    // have carried them out; those in `unsent` stay and wait out their grace.
    void Dropped(std::int64_t gen, beast::error_code ec) {
        if (gen != generation) return;
        if (ready)
            engine::Log("service connection lost: " + ec.message());
        else if (!versionRefused && !stopping && ec != net::error::operation_aborted)
            AttemptFailed(ec);
        // Raised before the handlers below run, so that an outstanding resume, answered with an
        // error here, is ignored by Resumed instead of being asked again.
        ++generation;
        ready = false;
        holding = false;
        signedIn = false;
        SetConnected(false);
        writeQueue.clear();
        // These ids were valid on the lost connection only; Release gives the listeners new ones.
        byServerId.clear();
        for (auto& [local, entry] : listeners) entry.serverId = 0;
        // Neither stream exists if the connection is stopped before its first Connect.
        if (ws || wss) {
            OnStream([](auto& stream) {
                beast::error_code ignored;
                beast::get_lowest_layer(stream).socket().close(ignored);
            });
        }
        // Moved to a local map first, so a handler that changes `inFlight` cannot disturb the
        // loop.
        auto failed = std::move(inFlight);
        inFlight.clear();
        for (auto& [id, handler] : failed) {
            if (handler) handler(protocol::MakeErrorResponse(id, Unavailable()));
        }
        if (stopping || versionRefused) return;
        retryTimer.expires_after(backoff);
        // Pauses double from 50 ms up to `maxBackoff`, and Established sets them back to 50.
        backoff = std::min(backoff * 2, options.maxBackoff);
        retryTimer.async_wait([self = shared_from_this()](beast::error_code ec) {
            if (!ec) self->Connect();
        });
    }

    // After a fault in a handler the connection starts again: the handler may have broken
    // its chain of reads or writes.
    void Run() {
        RunLogged(ioc, "service connection",
                  [this] { net::post(ioc, [this] { Dropped(generation, net::error::fault); }); });
    }

    // Ends the connection for good and answers outstanding requests as unavailable. Must run on
    // the I/O thread.
    void Stop() {
        // Set before Dropped, which would otherwise schedule a reconnect.
        stopping = true;
        Dropped(generation, net::error::operation_aborted);
        retryTimer.cancel();
        resumeTimer.cancel();
        resolver.cancel();
        for (auto& u : unsent) {
            if (u.handler) u.handler(protocol::MakeErrorResponse(0, Unavailable()));
        }
        unsent.clear();
        graceTimer.cancel();
        // Lets `run()` return on the own thread once the cancelled operations have completed.
        work.reset();
    }

    // Handlers hold the Impl; break the cycles they form with it.
    void ForgetHandlers() {
        listeners.clear();
        onResumed = nullptr;
        onPush = nullptr;
        onSession.clear();
    }
};

// Starts the thread only after the delegated constructor has filled in the options, the TLS
// context and the network status, so they need no locking.
ServiceConnection::ServiceConnection(ConnectionOptions options, engine::MainQueuePoster mainQueue,
                                     engine::NetworkStatus* network)
    : ServiceConnection(std::move(options), mainQueue, network, nullptr) {
    // A plain pointer is enough, because the destructor joins the thread while it still holds
    // `impl_`.
    impl_->thread = std::thread([impl = impl_.get()] { impl->Run(); });
}

ServiceConnection::ServiceConnection(ConnectionOptions options, engine::MainQueuePoster mainQueue,
                                     engine::NetworkStatus* network, net::io_context& context)
    : ServiceConnection(std::move(options), mainQueue, network, &context) {}

ServiceConnection::ServiceConnection(ConnectionOptions options, engine::MainQueuePoster mainQueue,
                                     engine::NetworkStatus* network, net::io_context* context)
    : impl_(std::make_shared<Impl>(context)), mainQueue_(mainQueue) {
    impl_->options = std::move(options);
    // An unreadable certificate file throws here, before there is a thread to join.
    if (impl_->options.tls) impl_->tls.emplace(VerifyingTlsContext(impl_->options.caFile));
    if (network) impl_->network = *network;
    net::post(impl_->ioc, [impl = impl_] { impl->Connect(); });
}

ServiceConnection::~ServiceConnection() {
    if (!impl_->ownContext) {
        // On the thread that runs the caller's context: the handlers still pending there
        // find the connection stopped and let go of it as they complete.
        impl_->Stop();
        impl_->ForgetHandlers();
        return;
    }
    net::post(impl_->ioc, [impl = impl_] { impl->Stop(); });
    // Would wait for itself if the destructor ran on the connection's own thread.
    impl_->thread.join();
    net::post(impl_->ioc, [] {});
    // Work posted after the thread's loop ended is still queued. It is run here so that late
    // requests get their answer and let go of the Impl, which owns the context holding them. A
    // context that ran out of work needs `restart` before it runs again.
    impl_->ioc.restart();
    impl_->ioc.run();
    impl_->ForgetHandlers();
}

void ServiceConnection::DropConnection() {
    net::post(impl_->ioc, [impl = impl_] {
        // Between attempts there is nothing to drop, and the running attempt or retry goes on.
        if (impl->ready) impl->Dropped(impl->generation, net::error::connection_reset);
    });
}

// Static and working on the Impl alone, so that IoSender can use it without the ServiceConnection
// object.
void ServiceConnection::PostRequest(const std::shared_ptr<Impl>& impl, std::string op, Value body,
                                    ResponseHandler handler) {
    net::post(impl->ioc, [impl, op = std::move(op), body = std::move(body),
                          handler = std::move(handler)]() mutable {
        // Stop has already emptied `unsent`; a request queued now would not be answered.
        if (impl->stopping) {
            if (handler) handler(protocol::MakeErrorResponse(0, Unavailable()));
            return;
        }
        impl->Send(std::move(op), std::move(body), std::move(handler));
    });
}

void ServiceConnection::Request(std::string op, Value body, ResponseHandler handler) {
    PostRequest(impl_, std::move(op), std::move(body), std::move(handler));
}

ServiceConnection::Sender ServiceConnection::IoSender() const {
    return [weak = std::weak_ptr<Impl>(impl_)](std::string op, Value body,
                                               ResponseHandler handler) {
        // Once the Impl is gone the request is discarded and its handler is not called.
        if (auto impl = weak.lock())
            PostRequest(impl, std::move(op), std::move(body), std::move(handler));
    };
}

// Returns the id at once; the listener itself is registered later on the I/O thread.
std::int64_t ServiceConnection::Listen(std::string path, PushHandler onSnapshot) {
    std::int64_t local = impl_->nextLocal++;
    net::post(impl_->ioc, [impl = impl_, path = std::move(path), onSnapshot = std::move(onSnapshot),
                           local]() mutable {
        if (impl->stopping) return;
        impl->listeners[local] = {std::move(path), std::move(onSnapshot), 0};
        // In the other cases Release sends the listen request along with the others.
        if (impl->ready && !impl->holding) impl->Relisten(local);
    });
    return local;
}

// Removes the listener on the I/O thread, so a snapshot handled before this task runs is still
// delivered.
void ServiceConnection::Unlisten(std::int64_t localId) {
    net::post(impl_->ioc, [impl = impl_, localId] {
        auto it = impl->listeners.find(localId);
        if (it == impl->listeners.end()) return;
        if (impl->ready && it->second.serverId) {
            impl->byServerId.erase(it->second.serverId);
            impl->Send("unlisten", {{"listener", it->second.serverId}}, nullptr);
        }
        // Erased even when offline, so that a reconnect does not start it again.
        impl->listeners.erase(it);
    });
}

// Stores the token for later reconnects. On a live connection no resume is sent: a token counts as
// the result of a sign-in made there, so the session handlers run at once, before any held
// requests are released.
void ServiceConnection::SetSessionToken(std::optional<std::string> token) {
    net::post(impl_->ioc, [impl = impl_, token = std::move(token)] {
        impl->sessionToken = token;
        // Offline, storing it is enough: Established resumes with it.
        if (!impl->ready) return;
        // A sign-in on this connection answered with the token, or a sign-out: nothing
        // left to wait for.
        impl->signedIn = token.has_value();
        if (token) impl->SessionStarted();
        if (impl->holding) impl->Release();
    });
}

// Unlike SetSessionToken, this has the service check the token. While offline it only stores the
// token and handler, and Established sends the resume.
void ServiceConnection::ResumeSession(std::string token, ResponseHandler onResumed) {
    net::post(impl_->ioc,
              [impl = impl_, token = std::move(token), onResumed = std::move(onResumed)] {
                  impl->sessionToken = token;
                  impl->onResumed = onResumed;
                  if (impl->ready) impl->Resume(impl->generation);
              });
}

void ServiceConnection::OnPushMessage(std::function<void(const Value&)> handler) {
    net::post(impl_->ioc, [impl = impl_, handler = std::move(handler)] {
        if (!impl->stopping) impl->onPush = handler;
    });
}

void ServiceConnection::AddSessionHandler(std::function<void()> handler) {
    net::post(impl_->ioc, [impl = impl_, handler = std::move(handler)] {
        if (impl->stopping) return;
        impl->onSession.push_back(handler);
        // A handler added after the sign-in would otherwise hear nothing until the next one.
        if (impl->ready && impl->signedIn) handler();
    });
}

// Uses the same host, port and TLS settings but not the WebSocket, so it neither waits for the
// sign-in nor joins the request queue.
void ServiceConnection::HttpGet(std::string target, std::function<void(int, std::string)> done) {
    net::post(impl_->ioc, [impl = impl_, target = std::move(target), done = std::move(done)] {
        FetchHttp(impl->ioc, impl->options.host, impl->options.port, target, done,
                  impl->tls ? &*impl->tls : nullptr);
    });
}

// Can be read from any thread. It turns true when the WebSocket handshake is done, before hello or
// a resume has been answered.
bool ServiceConnection::Connected() const {
    return impl_->connected;
}

}  // namespace services
