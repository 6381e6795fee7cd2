#pragma once
// The stream under a session's WebSocket. Beast's own writes (the upgrade answer, pongs,
// pings, the close frame) pass through it; the session writes its data frames to the stream
// under it directly, many in one write, only between Beast's frames and never inside one.
// Other threads may write a whole frame straight to a plain socket while nothing else writes
// to it ("the wire is free"), which saves the hop to the connection's I/O thread.
#include <sys/socket.h>
#include <sys/uio.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <thread>

#include "server/Net.hpp"

namespace server {

/// What a direct write did.
enum class DirectWrite {
    Busy,     ///< nothing written: the wire was not free; queue the frame as usual
    Written,  ///< the whole frame is on the socket
    Partial,  ///< only the first bytes went; the I/O thread now holds the wire for the rest
};

/// A direct write's outcome and how many of its bytes went.
struct DirectResult {
    DirectWrite what = DirectWrite::Busy;
    std::size_t written = 0;
    /// The I/O thread was waiting for the wire and now holds it: resume its writes there.
    bool resume = false;
};

/// Wraps `Next` (PlainStream or TlsStream) and holds Beast's writes back while the
/// session writes its own. The gate is the lowest layer Beast sees (it has no
/// `next_layer`), so Beast's own socket closes come through it too.
template <class Next>
class FrameGate {
  public:
    using executor_type = typename Next::executor_type;

    explicit FrameGate(Next&& next) : next_(std::move(next)) {}
    executor_type get_executor() { return next_.get_executor(); }
    /// The stream under the gate, for the session's own writes and closes.
    Next& Inner() { return next_; }

    template <class Buffers, class Handler>
    void async_read_some(const Buffers& buffers, Handler&& handler) {
        next_.async_read_some(buffers, std::forward<Handler>(handler));
    }

    template <class Buffers, class Handler>
    void async_write_some(const Buffers& buffers, Handler&& handler) {
        // Nothing may follow a close frame of Beast's.
        if (StartsCloseFrame(buffers)) StopDirect();
        auto start = [this, buffers, h = std::forward<Handler>(handler)]() mutable {
            ++state_->beastWriting;
            // The state, not the gate: the completion may run after the gate is gone.
            next_.async_write_some(buffers, [state = state_, h = std::move(h)](
                                                beast::error_code ec, std::size_t n) mutable {
                --state->beastWriting;
                // Beast goes on with the rest of its frame from `h`, so it is between
                // frames only when nothing of its own is under way afterwards.
                h(ec, n);
                if (state->beastWriting == 0 && state->whenBeastIdle)
                    std::exchange(state->whenBeastIdle, {})();
                state->FreeWireIfIdle();
            });
        };
        if (!state_->sessionWriting && TakeWire()) return start();
        state_->held = std::make_unique<Held<decltype(start)>>(std::move(start));
    }

    /// True while Beast is inside a frame of its own.
    bool BeastWriting() const { return state_->beastWriting > 0; }
    /// Runs `next` once Beast has finished its frame (call only while BeastWriting()).
    void WhenBeastIdle(std::function<void()> next) { state_->whenBeastIdle = std::move(next); }
    /// While set, a write Beast starts waits; clearing it lets a held one go.
    void SetSessionWriting(bool writing) {
        state_->sessionWriting = writing;
        if (!writing) StartHeld();
    }

    // The wire, shared with other threads. On the I/O thread: TakeWire before a write of its
    // own, FreeWireIfIdle after. Anywhere: TryWrite.

    /// On the I/O thread: true when its writes may go now. False while a direct write holds
    /// the wire: it hands the wire over when done, and the session resumes its writes.
    bool TakeWire() { return state_->TakeWire(); }
    /// On the I/O thread: lets other threads write again once nothing of its own is writing.
    void FreeWireIfIdle() { state_->FreeWireIfIdle(); }
    /// On the I/O thread, in the resume that follows a hand-over: the wire is its own now.
    void TakeHandedWire() { state_->wire.fetch_and(std::uint8_t(~kHandedOver)); }
    /// Starts the write Beast holds back, if any.
    void StartHeld() {
        if (!state_->held) return;
        auto held = std::move(state_->held);
        held->Start();
    }
    /// On the I/O thread, once the connection is open: other threads may write to it.
    void AllowDirect() { state_->wire.fetch_or(kDirectAllowed); }
    /// Stops direct writes and waits for one under way; afterwards the socket may close.
    void StopDirect() {
        state_->wire.fetch_and(std::uint8_t(~kDirectAllowed));
        // A direct write never waits for the peer, so this is a short wait at most.
        while (state_->wire.load() & kDirectWriting) std::this_thread::yield();
    }
    /// Any thread: writes `parts` to the socket without waiting, if the wire is free.
    DirectResult TryWrite(
        std::span<const iovec> parts) requires std::is_same_v<Next, beast::tcp_stream> {
        std::uint8_t idle = kDirectAllowed;
        if (!state_->wire.compare_exchange_strong(idle, kDirectAllowed | kDirectWriting)) return {};
        msghdr message{};
        message.msg_iov = const_cast<iovec*>(parts.data());
        message.msg_iovlen = parts.size();
        ssize_t sent =
            ::sendmsg(next_.socket().native_handle(), &message, MSG_DONTWAIT | MSG_NOSIGNAL);
        // A failed socket gets the whole frame through the I/O thread, which reports it.
        std::size_t written = sent > 0 ? std::size_t(sent) : 0;
        std::size_t total = 0;
        for (const auto& p : parts) total += p.iov_len;
        bool whole = written == total;
        auto before = state_->wire.load();
        std::uint8_t after = 0;
        do {
            after = std::uint8_t(before & ~(kDirectWriting | kIoWaiting));
            if (!whole || (before & kIoWaiting)) after |= kIoWriting | kHandedOver;
        } while (!state_->wire.compare_exchange_weak(before, after));
        return {whole ? DirectWrite::Written : DirectWrite::Partial, written,
                !whole || (before & kIoWaiting) != 0};
    }

  private:
    // Bits of State::wire.
    static constexpr std::uint8_t kDirectAllowed = 1;  // open: other threads may write
    static constexpr std::uint8_t kDirectWriting = 2;  // a direct write is under way
    static constexpr std::uint8_t kIoWriting = 4;      // the I/O thread holds the wire
    static constexpr std::uint8_t kIoWaiting = 8;      // ... and waits for a direct write
    static constexpr std::uint8_t kHandedOver = 16;    // handed over; the resume comes first

    template <class Buffers>
    static bool StartsCloseFrame(const Buffers& buffers) {
        for (auto it = net::buffer_sequence_begin(buffers); it != net::buffer_sequence_end(buffers);
             ++it) {
            net::const_buffer part(*it);
            if (part.size() > 0)
                return (*static_cast<const unsigned char*>(part.data()) & 0x0f) == 0x8;
        }
        return false;
    }

    struct HeldWrite {
        virtual ~HeldWrite() = default;
        virtual void Start() = 0;
    };
    template <class F>
    struct Held : HeldWrite {
        explicit Held(F&& f) : start(std::move(f)) {}
        void Start() override { start(); }
        F start;
    };
    struct State {
        int beastWriting = 0;
        bool sessionWriting = false;
        std::atomic<std::uint8_t> wire{0};
        // Beast writes one frame at a time, so at most one write waits.
        std::unique_ptr<HeldWrite> held;
        std::function<void()> whenBeastIdle;

        bool TakeWire() {
            auto before = wire.load();
            for (;;) {
                if (before & kHandedOver) return false;
                if (before & kIoWriting) return true;
                bool direct = before & kDirectWriting;
                std::uint8_t after = before | (direct ? kIoWaiting : kIoWriting);
                if (wire.compare_exchange_weak(before, after)) return !direct;
            }
        }
        void FreeWireIfIdle() {
            if (beastWriting > 0 || sessionWriting || held) return;
            auto before = wire.load();
            // A hand-over still to be resumed keeps the wire.
            while (!(before & kHandedOver) &&
                   !wire.compare_exchange_weak(before, std::uint8_t(before & ~kIoWriting))) {
            }
        }
    };

    Next next_;
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

template <class Next>
void teardown(beast::role_type role, FrameGate<Next>& gate, beast::error_code& ec) {
    using beast::websocket::teardown;
    gate.StopDirect();
    teardown(role, gate.Inner(), ec);
}

template <class Next, class Handler>
void async_teardown(beast::role_type role, FrameGate<Next>& gate, Handler&& handler) {
    using beast::websocket::async_teardown;
    gate.StopDirect();
    async_teardown(role, gate.Inner(), std::forward<Handler>(handler));
}

/// Beast's own close (a timeout): no direct write may be under way when the socket goes.
template <class Next>
void beast_close_socket(FrameGate<Next>& gate) {
    gate.StopDirect();
    beast::close_socket(beast::get_lowest_layer(gate.Inner()));
}

}  // namespace server
