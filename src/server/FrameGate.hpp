#pragma once
// The stream under a session's WebSocket. Beast's own writes (the upgrade answer, pongs,
// pings, the close frame) pass through it; the session writes its data frames to the stream
// under it directly, many in one write, only between Beast's frames and never inside one.
#include <functional>
#include <memory>

#include "server/Net.hpp"

namespace server {

/// Wraps `Next` (PlainStream or TlsStream) and holds Beast's writes back while the
/// session writes its own.
template <class Next>
class FrameGate {
  public:
    using executor_type = typename Next::executor_type;

    explicit FrameGate(Next&& next) : next_(std::move(next)) {}
    executor_type get_executor() { return next_.get_executor(); }
    Next& next_layer() { return next_; }

    template <class Buffers, class Handler>
    void async_read_some(const Buffers& buffers, Handler&& handler) {
        next_.async_read_some(buffers, std::forward<Handler>(handler));
    }

    template <class Buffers, class Handler>
    void async_write_some(const Buffers& buffers, Handler&& handler) {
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
            });
        };
        if (!state_->sessionWriting) return start();
        state_->held = std::make_unique<Held<decltype(start)>>(std::move(start));
    }

    /// True while Beast is inside a frame of its own.
    bool BeastWriting() const { return state_->beastWriting > 0; }
    /// Runs `next` once Beast has finished its frame (call only while BeastWriting()).
    void WhenBeastIdle(std::function<void()> next) { state_->whenBeastIdle = std::move(next); }
    /// While set, a write Beast starts waits; clearing it lets a held one go.
    void SetSessionWriting(bool writing) {
        state_->sessionWriting = writing;
        if (writing || !state_->held) return;
        auto held = std::move(state_->held);
        held->Start();
    }

  private:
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
        // Beast writes one frame at a time, so at most one write waits.
        std::unique_ptr<HeldWrite> held;
        std::function<void()> whenBeastIdle;
    };

    Next next_;
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

template <class Next>
void teardown(beast::role_type role, FrameGate<Next>& gate, beast::error_code& ec) {
    using beast::websocket::teardown;
    teardown(role, gate.next_layer(), ec);
}

template <class Next, class Handler>
void async_teardown(beast::role_type role, FrameGate<Next>& gate, Handler&& handler) {
    using beast::websocket::async_teardown;
    async_teardown(role, gate.next_layer(), std::forward<Handler>(handler));
}

}  // namespace server
