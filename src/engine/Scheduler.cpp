#include "engine/Scheduler.hpp"

#include <algorithm>

namespace engine {

namespace {
// Game time is a sum of frame lengths; allow for rounding when a wait equals a frame.
constexpr double kTimeEpsilon = 1e-9;
}  // namespace

void Scheduler::Settle(Running& entry, double now, std::uint64_t frame) {
    if (entry.stop || entry.sequence.Done()) {
        entry.dead = true;
        entry.sequence = Sequence{};
        return;
    }
    const Wait& wait = entry.sequence.Waiting();
    entry.frame = frame;
    entry.resumeAt = wait.nextFrame ? now : now + wait.seconds;
}

void Scheduler::Start(Component& owner, Sequence sequence, double now, std::uint64_t frame) {
    auto entry = std::make_unique<Running>(Running{&owner, std::move(sequence)});
    Running* previous = std::exchange(current_, entry.get());
    entry->sequence.Resume();
    current_ = previous;
    Settle(*entry, now, frame);
    if (!entry->dead) running_.push_back(std::move(entry));
}

void Scheduler::StopAll(const Component& owner) {
    for (auto& entry : running_) {
        if (entry->owner != &owner || entry->dead) continue;
        if (entry.get() == current_) {
            entry->stop = true;
        } else {
            entry->dead = true;
            entry->sequence = Sequence{};
        }
    }
    // A sequence that stops its own owner while starting is not in the list yet.
    if (current_ && current_->owner == &owner) current_->stop = true;
}

void Scheduler::ResumeDue(double now, std::uint64_t frame) {
    const std::size_t count = running_.size();
    for (std::size_t i = 0; i < count; ++i) {
        Running& entry = *running_[i];
        if (entry.dead || entry.frame >= frame || now + kTimeEpsilon < entry.resumeAt) continue;
        Running* previous = std::exchange(current_, &entry);
        entry.sequence.Resume();
        current_ = previous;
        Settle(entry, now, frame);
    }
    std::erase_if(running_, [](const auto& e) { return e->dead; });
}

std::size_t Scheduler::runningCount() const {
    return std::size_t(
        std::count_if(running_.begin(), running_.end(), [](const auto& e) { return !e->dead; }));
}

void Scheduler::Invoke(Component& owner, std::string name, double due, std::function<void()> fn) {
    calls_.emplace(std::pair{due, ++callSerial_}, Call{&owner, std::move(name), std::move(fn)});
}

void Scheduler::Cancel(const Component& owner, std::string_view name) {
    std::erase_if(calls_,
                  [&](const auto& c) { return c.second.owner == &owner && c.second.name == name; });
}

void Scheduler::CancelAll(const Component& owner) {
    std::erase_if(calls_, [&](const auto& c) { return c.second.owner == &owner; });
}

bool Scheduler::IsInvoking(const Component& owner, std::string_view name) const {
    return std::any_of(calls_.begin(), calls_.end(), [&](const auto& c) {
        return c.second.owner == &owner && c.second.name == name;
    });
}

void Scheduler::CallDue(double now) {
    // Calls scheduled while calling run no earlier than the next frame.
    const std::uint64_t lastSerial = callSerial_;
    for (auto it = calls_.begin(); it != calls_.end() && it->first.first <= now + kTimeEpsilon;) {
        if (it->first.second > lastSerial) {
            ++it;
            continue;
        }
        auto fn = std::move(it->second.fn);
        calls_.erase(it);
        fn();
        it = calls_.begin();
    }
}

}  // namespace engine
