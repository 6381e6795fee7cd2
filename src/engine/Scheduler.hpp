#pragma once
// Runs the timed sequences and delayed calls of components against game time.
#include <cstdint>
#include <functional>
#include <map>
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
    std::size_t pendingCalls() const { return calls_.size(); }

  private:
    struct Running {
        const Component* owner;
        Sequence sequence;
        double resumeAt = 0;
        std::uint64_t frame = 0;  // frame of the last wait; a wait never ends in the same frame
        bool stop = false;
        bool dead = false;
    };
    struct Call {
        const Component* owner;
        std::string name;
        std::function<void()> fn;
    };
    void Settle(Running& entry, double now, std::uint64_t frame);

    std::vector<std::unique_ptr<Running>> running_;
    Running* current_ = nullptr;
    std::multimap<std::pair<double, std::uint64_t>, Call> calls_;
    std::uint64_t callSerial_ = 0;
};

}  // namespace engine
