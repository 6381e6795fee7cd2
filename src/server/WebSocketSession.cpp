/*
 * Runs one WebSocket connection: a read loop hands text messages to the service, while Send puts
 * answers on the wire from any thread. A message first reserves its bytes in the connection's and
 * the shared budget. It then goes straight to the socket through WriteNow, or through the outbox
 * to Take and the queue, which WriteQueued empties in batches. Beast, direct writes and batches
 * share one socket, and the FrameGate settles whose turn it is. Reserved bytes stay counted until
 * their write ends or they are given up. The queue, writing_ and open_ are used on the session's
 * executor only.
 */
#include "server/WebSocketSession.hpp"

#include <algorithm>
#include <array>
#include <span>

#include "protocol/Limits.hpp"
#include "server/DirectWrites.hpp"

namespace server {

// The base reads the key before `slot` is moved into slot_, and the executor is asked of ws_
// because `stream` has been moved from by then.
template <class Stream>
WebSocketSession<Stream>::WebSocketSession(Stream&& stream, SharedState& state, ConnectionSlot slot)
    : Client(slot.Key()),
      ws_(std::move(stream)),
      state_(state),
      slot_(std::move(slot)),
      signInTimer_(ws_.get_executor()),
      outbox_(Outbox<WebSocketSession>::For(ws_.get_executor())) {}

template <class Stream>
WebSocketSession<Stream>::~WebSocketSession() {
    // Returns what is still counted, such as messages left in the queue at close; the shared
    // budget outlives this session and would otherwise stay smaller.
    Release(queuedBytes_.load());
}

template <class Stream>
void WebSocketSession<Stream>::Run(http::request<http::string_body> request) {
    // A peer that vanished without a close (killed, its link cut) answers no ping: its
    // connection goes after the idle time instead of holding its place for many minutes.
    auto limits = websocket::stream_base::timeout::suggested(beast::role_type::server);
    limits.idle_timeout = std::chrono::seconds(state_.Options().idleTimeoutSeconds);
    limits.keep_alive_pings = true;
    ws_.set_option(limits);
    ws_.read_message_max(protocol::kMaxMessageBytes);
    ws_.async_accept(
        request, beast::bind_front_handler(&WebSocketSession::OnAccept, this->shared_from_this()));
}

template <class Stream>
void WebSocketSession<Stream>::OnAccept(beast::error_code ec) {
    if (ec) return fail(ec, "websocket accept");
    open_ = true;
    // Direct writes are allowed only once the upgrade is answered, since a frame ahead of that
    // answer would break the handshake.
    ws_.next_layer().AllowDirect();
    TrackSignIn(Identity().uid.has_value());
    DoRead();
    // Messages queued before the accept were held back by open_, so they are started here.
    WriteQueued();
}

template <class Stream>
void WebSocketSession<Stream>::SignedInChanged(bool signedIn) {
    // The slot and the timer are touched on the session's executor, so the change is posted there.
    net::post(ws_.get_executor(),
              [self = this->shared_from_this(), signedIn] { self->TrackSignIn(signedIn); });
}

// Signing in stops the timer; signing out starts the full time again.
template <class Stream>
void WebSocketSession<Stream>::TrackSignIn(bool signedIn) {
    slot_.SetSignedIn(signedIn);
    signInTimer_.cancel();
    if (signedIn || !open_) return;
    signInTimer_.expires_after(std::chrono::seconds(state_.Options().signInTimeoutSeconds));
    // A weak pointer, so that the timer does not keep a finished session alive until it fires.
    signInTimer_.async_wait([weak = this->weak_from_this()](beast::error_code ec) {
        auto self = weak.lock();
        // The identity is looked at again because a sign-in may have happened while its posted
        // TrackSignIn still waits behind this handler.
        if (ec || !self || self->Identity().uid) return;
        self->state_.Metrics().LimitHit("sign_in_timeout",
                                        "a connection nobody signed in on in time");
        self->CloseWith(websocket::close_code::policy_error, "sign in first");
    });
}

template <class Stream>
void WebSocketSession<Stream>::End() {
    net::post(ws_.get_executor(), [self = this->shared_from_this()] {
        self->CloseWith(websocket::close_code::policy_error, "signed out");
    });
}

template <class Stream>
void WebSocketSession<Stream>::CloseWith(websocket::close_code code, const char* reason) {
    if (!open_ || !ws_.is_open()) return;
    // Cleared before the close starts, so a second call returns early and WriteQueued begins no
    // new batch. The read loop goes on until the stream reports its end to OnRead.
    open_ = false;
    signInTimer_.cancel();
    ws_.async_close(websocket::close_reason(code, reason),
                    [self = this->shared_from_this()](beast::error_code) {});
}

// One read is pending at a time, and its handler's shared pointer keeps the session alive between
// messages.
template <class Stream>
void WebSocketSession<Stream>::DoRead() {
    ws_.async_read(buffer_,
                   beast::bind_front_handler(&WebSocketSession::OnRead, this->shared_from_this()));
}

template <class Stream>
void WebSocketSession<Stream>::OnRead(beast::error_code ec, std::size_t) {
    // The read loop ends only here, so the service hears of the disconnect once, also after
    // CloseWith or Drop, which make the pending read fail.
    if (ec) {
        // Beast has already closed the stream (an oversized frame with close code 1009),
        // so nothing more can be written.
        open_ = false;
        signInTimer_.cancel();
        if (ec == beast::error::timeout)
            state_.Metrics().LimitHit("idle_timeout", "a connection that answered no ping");
        state_.Service().Disconnected(this->shared_from_this());
        return fail(ec, "websocket read");
    }
    if (!open_) {
        // Closing: what arrives before the peer's close frame is not served.
    } else if (!ws_.got_text()) {
        Send(protocol::MakeErrorResponse(0, {protocol::codes::kBadRequest, "text messages only"})
                 .dump());
    } else {
        // The view points into buffer_, which is consumed right after the call, so it is valid
        // only during Handle.
        auto data = buffer_.cdata();
        state_.Service().Handle(
            this->shared_from_this(),
            std::string_view(static_cast<const char*>(data.data()), data.size()));
    }
    buffer_.consume(buffer_.size());
    // Idle connections should not keep the memory of one large message.
    if (buffer_.capacity() > 16384) buffer_ = beast::flat_buffer();
    DoRead();
}

template <class Stream>
std::optional<std::size_t> WebSocketSession<Stream>::Reserve(std::size_t bytes) {
    // Adds first and checks afterwards, so two threads cannot both pass on the same old total.
    // With a limit of 100 and 80 queued, two sends of 15 see 80 and 95: the first fits, the second
    // would make 110 and is taken back.
    auto before = queuedBytes_.fetch_add(bytes);
    if (before + bytes > state_.Options().maxQueuedBytesPerConnection) {
        queuedBytes_.fetch_sub(bytes);
        state_.Metrics().LimitHit("outgoing_per_connection",
                                  "outgoing queue of " +
                                      std::to_string(state_.Options().maxQueuedBytesPerConnection) +
                                      " bytes for one connection");
        return std::nullopt;
    }
    if (!state_.ReserveOutgoing(bytes)) {
        // Undone here too, or the destructor would release bytes the shared budget never granted.
        queuedBytes_.fetch_sub(bytes);
        return std::nullopt;
    }
    return before;
}

// Each reservation must be released exactly once; one release too many would wrap the unsigned
// counter.
template <class Stream>
void WebSocketSession<Stream>::Release(std::size_t bytes) {
    if (bytes == 0) return;
    queuedBytes_.fetch_sub(bytes);
    state_.ReleaseOutgoing(bytes);
}

template <class Stream>
void WebSocketSession<Stream>::Send(std::string message) {
    SendShared(Outgoing{std::move(message), nullptr, 0});
}

template <class Stream>
void WebSocketSession<Stream>::SendShared(Outgoing message) {
    if (dropped_.load()) return;
    auto ahead = Reserve(message.Size());
    if (!ahead) {
        // Set at once so later sends stop here, while the socket itself is closed on its own
        // executor.
        dropped_ = true;
        net::post(ws_.get_executor(), [self = this->shared_from_this()] { self->Drop(); });
        return;
    }
    // With nothing queued before it, the message may skip the hop to the I/O thread.
    if (*ahead == 0 && DirectWrites::Take() && WriteNow(message)) return;
    // The bytes stay reserved, so until this message is written a later Send sees a non-zero count
    // and queues behind it instead of overtaking it.
    outbox_.Put(ws_.get_executor(), this->shared_from_this(), std::move(message));
}

// Closes the socket without a close frame, which a client that does not read would leave waiting
// like the rest. Direct writes come from other threads, so they are stopped first.
template <class Stream>
void WebSocketSession<Stream>::Drop() {
    ws_.next_layer().StopDirect();
    beast::error_code ignored;
    beast::get_lowest_layer(ws_.next_layer().Inner()).socket().close(ignored);
}

template <class Stream>
void WebSocketSession<Stream>::Take(Outgoing message) {
    // After a drop nothing more is queued, but the message's bytes must still go back to both
    // budgets.
    if (dropped_.load()) return Release(message.Size());
    queue_.push_back(std::move(message));
}

namespace {

constexpr std::size_t kFramesPerWrite = 64;
using FrameHeader = std::array<unsigned char, 10>;

// The header of an unmasked final text frame of `length` bytes (a server's frame); its size.
std::size_t TextFrameHeader(std::size_t length, FrameHeader& out) {
    // 0x81 is the final-frame bit with the text opcode. A length of 125 fits the second byte; 300
    // is written as 126, 0x01, 0x2C (4 header bytes); 70000 as 127 and eight bytes, highest first.
    out[0] = 0x81;
    if (length < 126) {
        out[1] = static_cast<unsigned char>(length);
        return 2;
    }
    std::size_t bytes = length < 65536 ? 2 : 8;
    out[1] = bytes == 2 ? 126 : 127;
    for (std::size_t i = 0; i < bytes; ++i)
        out[2 + i] = static_cast<unsigned char>(length >> (8 * (bytes - 1 - i)));
    return 2 + bytes;
}

// One write: the messages taken from the queue, their frame headers, and the buffers.
struct FrameBatch {
    // `parts` points into the other two vectors, so neither may change while a write uses it.
    std::vector<Outgoing> messages;
    std::vector<FrameHeader> headers;
    std::vector<net::const_buffer> parts;
};

// The bytes of `parts` from `from` on, in one string.
std::string BytesFrom(std::span<const iovec> parts, std::size_t from) {
    // With parts of 2, 100 and 50 bytes and `from` 60, the first is skipped, the second gives its
    // last 42 bytes and the third all 50.
    std::string rest;
    for (const auto& p : parts) {
        if (from >= p.iov_len) {
            from -= p.iov_len;
            continue;
        }
        rest.append(static_cast<const char*>(p.iov_base) + from, p.iov_len - from);
        from = 0;
    }
    return rest;
}

}  // namespace

template <class Stream>
bool WebSocketSession<Stream>::WriteNow(const Outgoing& message) {
    // TLS keeps one state for reading and writing: only its I/O thread may write.
    if constexpr (!std::is_same_v<Stream, PlainStream>) {
        return false;
    } else {
        FrameHeader header;
        std::array<iovec, 3> parts{};
        std::size_t count = 0;
        parts[count++] = {header.data(), TextFrameHeader(message.Size(), header)};
        if (!message.head.empty())
            parts[count++] = {const_cast<char*>(message.head.data()), message.head.size()};
        if (message.tail && message.tail->size() > message.tailFrom) {
            parts[count++] = {const_cast<char*>(message.tail->data() + message.tailFrom),
                              message.tail->size() - message.tailFrom};
        }
        auto span = std::span<const iovec>(parts.data(), count);
        auto result = ws_.next_layer().TryWrite(span);
        // Busy leaves the reservation in place, because the caller then queues the same message.
        if (result.what == DirectWrite::Busy) return false;
        std::shared_ptr<const std::string> rest;
        if (result.what == DirectWrite::Written) {
            Release(message.Size());
        } else {
            // Copied because the header is local and the message belongs to the caller; both are
            // gone when Resume runs.
            rest = std::make_shared<const std::string>(BytesFrom(span, result.written));
        }
        if (result.resume) {
            net::post(ws_.get_executor(), [self = this->shared_from_this(), rest,
                                           bytes = message.Size()] { self->Resume(rest, bytes); });
        }
        // True even for a partly written frame: queueing it again would send its beginning twice.
        return true;
    }
}

template <class Stream>
void WebSocketSession<Stream>::Resume(std::shared_ptr<const std::string> rest, std::size_t bytes) {
    auto& gate = ws_.next_layer();
    gate.TakeHandedWire();
    // No rest means the frame went out whole, and only waiting writes have to be started.
    if (!rest) {
        gate.StartHeld();
        WriteQueued();
        return gate.FreeWireIfIdle();
    }
    // The rest of a frame a direct write began goes before anything else.
    writing_ = true;
    gate.SetSessionWriting(true);
    net::async_write(
        gate.Inner(), net::buffer(*rest),
        [self = this->shared_from_this(), rest, bytes](beast::error_code ec, std::size_t) {
            // Releases the whole message, since the part written directly was not released then.
            self->Release(bytes);
            self->OnWritten(ec);
        });
}

template <class Stream>
void WebSocketSession<Stream>::WriteQueued() {
    auto& gate = ws_.next_layer();
    // Returning early is harmless for a running write: OnWritten calls back here when it ends.
    if (!open_ || !ws_.is_open() || writing_ || head_ == queue_.size()) return;
    // A frame of Beast's own (the upgrade answer, a pong) is never cut into.
    if (gate.BeastWriting()) {
        return gate.WhenBeastIdle([weak = this->weak_from_this()] {
            if (auto self = weak.lock()) self->WriteQueued();
        });
    }
    // A direct write holds the wire: the resume it posts comes back here.
    if (!gate.TakeWire()) return;
    auto batch = std::make_shared<FrameBatch>();
    // With 150 messages waiting, three writes carry 64, 64 and 22 frames.
    const std::size_t frames = std::min(queue_.size() - head_, kFramesPerWrite);
    for (std::size_t i = 0; i < frames; ++i) batch->messages.push_back(std::move(queue_[head_++]));
    DropWritten();
    // Sized once before `parts` points into it; growing it later would leave those buffers
    // dangling.
    batch->headers.resize(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        const Outgoing& m = batch->messages[i];
        batch->parts.push_back(
            net::buffer(batch->headers[i].data(), TextFrameHeader(m.Size(), batch->headers[i])));
        if (!m.head.empty()) batch->parts.push_back(net::buffer(m.head));
        if (m.tail) {
            batch->parts.push_back(
                net::buffer(m.tail->data() + m.tailFrom, m.tail->size() - m.tailFrom));
        }
    }
    writing_ = true;
    gate.SetSessionWriting(true);
    // Writes below Beast's WebSocket layer, which is why the headers are built by hand. The
    // handler holds the batch, so the buffers live until the write ends.
    net::async_write(gate.Inner(), batch->parts,
                     [self = this->shared_from_this(), batch](beast::error_code ec, std::size_t) {
                         for (const auto& m : batch->messages) self->Release(m.Size());
                         self->OnWritten(ec);
                     });
}

template <class Stream>
void WebSocketSession<Stream>::OnWritten(beast::error_code ec) {
    auto& gate = ws_.next_layer();
    writing_ = false;
    gate.SetSessionWriting(false);
    if (ec) {
        // These messages will not be sent, so their bytes go back now and not only when the
        // session is destroyed.
        for (; head_ < queue_.size(); ++head_) Release(queue_[head_].Size());
        DropWritten();
        gate.FreeWireIfIdle();
        return fail(ec, "websocket write");
    }
    // The next batch is tried before the wire is freed, so queued frames come ahead of new direct
    // writes.
    WriteQueued();
    gate.FreeWireIfIdle();
}

template <class Stream>
void WebSocketSession<Stream>::DropWritten() {
    // An idle connection keeps no queue; a long one is compacted now and then, not per write.
    // (Nothing points into the queue: a write owns the messages it writes.)
    if (head_ == queue_.size()) {
        queue_ = {};
        head_ = 0;
    } else if (head_ >= kFramesPerWrite && head_ * 2 >= queue_.size()) {
        // Runs only when at least half the queue is written, so no more messages are moved than
        // were sent. At 64 of 200 nothing happens; at 128 of 200 the last 72 move to the front.
        queue_.erase(queue_.begin(), queue_.begin() + long(head_));
        head_ = 0;
    }
}

// The member templates are defined in this source file, so another stream type needs its own line
// here to link.
template class WebSocketSession<PlainStream>;
template class WebSocketSession<TlsStream>;

}  // namespace server
