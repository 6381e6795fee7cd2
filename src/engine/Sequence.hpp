#pragma once
// Timed sequences: coroutines that a component owns and the engine resumes frame by frame.
//   Sequence Blink(Object& o) { o.SetActive(false); co_await Seconds{0.5}; o.SetActive(true); }
#include <coroutine>
#include <exception>
#include <utility>

namespace engine {

/// Resume once at least this much scaled game time has passed (at the earliest next frame).
struct Seconds {
    double value;
};
/// Resume on the next frame.
struct NextFrame {};

/// What a suspended sequence waits for.
struct Wait {
    bool nextFrame = true;
    double seconds = 0;
};

class Sequence {
  public:
    struct promise_type {
        Wait wait;
        Sequence get_return_object() { return Sequence{Handle::from_promise(*this)}; }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
        std::suspend_always await_transform(Seconds s) {
            wait = {false, s.value};
            return {};
        }
        std::suspend_always await_transform(NextFrame) {
            wait = {true, 0};
            return {};
        }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Sequence() = default;
    explicit Sequence(Handle h) : handle_(h) {}
    Sequence(Sequence&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Sequence& operator=(Sequence&& o) noexcept {
        if (this != &o) {
            Reset();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    Sequence(const Sequence&) = delete;
    Sequence& operator=(const Sequence&) = delete;
    ~Sequence() { Reset(); }

    /// Runs until the next wait; false once the sequence has finished.
    bool Resume() {
        if (!handle_ || handle_.done()) return false;
        handle_.resume();
        return !handle_.done();
    }
    bool Done() const { return !handle_ || handle_.done(); }
    const Wait& Waiting() const { return handle_.promise().wait; }
    explicit operator bool() const { return bool(handle_); }

  private:
    void Reset() {
        if (handle_) handle_.destroy();
        handle_ = {};
    }
    Handle handle_;
};

}  // namespace engine
