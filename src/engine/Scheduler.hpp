#pragma once
// Runs the timed sequences and delayed calls of components against game time.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Sequence.hpp"

namespace engine {

class Component;

class Scheduler {
  public:
    /// Runs `sequence` to its first wait now; keeps it if it is still going.
    void Start(Component& owner, Sequence sequence, double now, std::uint64_t frame);
    /// Stops (destroys) every sequence of `owner`; a running one stops at its next wait.
    void StopAll(const Component& owner);
    /// Resumes the sequences whose wait is over.
    void ResumeDue(double now, std::uint64_t frame);
    std::size_t runningCount() const;

    void Invoke(Component& owner, std::string name, double due, std::function<void()> fn);
    void Cancel(const Component& owner, std::string_view name);
    void CancelAll(const Component& owner);
    bool IsInvoking(const Component& owner, std::string_view name) const;
    /// Calls the delayed calls due by `now`, earliest first.
    void CallDue(double now);
    std::size_t pendingCalls() const { return calls_.size() - freeSlots_.size(); }

    /// Asks for `owner`'s fixed steps to be turned on again once game time reaches `due`.
    void WakeAt(Component& owner, double due);
    /// Hands `wake` each component whose wake-up is due by `now`, earliest first.
    void WakeDue(double now, const std::function<void(Component&)>& wake);
    void ForgetWakes(const Component& owner);

  private:
    struct Running {
        const Component* owner;
        Sequence sequence;
        double resumeAt = 0;
        std::uint64_t frame = 0;  // frame of the last wait; a wait never ends in the same frame
        bool stop = false;
        bool dead = false;
    };
    // A delayed call lives in a slot; the heap orders small keys that name their slot, so
    // scheduling neither allocates per call nor moves the calls themselves.
    struct Call {
        std::uint64_t serial = 0;  // 0: the slot is free
        const Component* owner = nullptr;
        std::string name;
        std::function<void()> fn;
    };
    struct Key {
        double due;
        std::uint64_t serial;
        std::uint32_t slot;
    };
    // Heap order: the earliest due (then the earliest scheduled) on top.
    struct Later {
        bool operator()(const Key& a, const Key& b) const {
            return a.due != b.due ? a.due > b.due : a.serial > b.serial;
        }
    };
    struct WakeUp {
        double due;
        std::uint64_t serial;
        Component* owner;
    };
    struct LaterWakeUp {
        bool operator()(const WakeUp& a, const WakeUp& b) const {
            return a.due != b.due ? a.due > b.due : a.serial > b.serial;
        }
    };
    void Free(std::uint32_t slot);
    void Settle(Running& entry, double now, std::uint64_t frame);

    std::vector<std::unique_ptr<Running>> running_;
    Running* current_ = nullptr;
    std::vector<Call> calls_;
    std::vector<std::uint32_t> freeSlots_;
    std::vector<Key> heap_;
    std::uint64_t callSerial_ = 0;
    std::vector<WakeUp> wakeUps_;  // a heap, the earliest on top
    std::uint64_t wakeSerial_ = 0;
};

}  // namespace engine
