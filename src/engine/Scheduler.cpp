/*
 * Holds three kinds of timed work for components: running sequences, named delayed calls and
 * wake-ups. Time is game time passed in by the caller, and apart from the first stretch of a
 * sequence, which Start runs at once, work happens only inside ResumeDue, CallDue and WakeDue.
 * Cancelling a delayed call frees its slot but leaves its key in the heap, where CallDue later
 * drops it. current_ points at the sequence being resumed, which StopAll may flag but not destroy.
 */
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
        // Assigning an empty sequence destroys the coroutine and its locals now; the entry itself
        // stays in the list until ResumeDue erases it.
        entry.sequence = Sequence{};
        return;
    }
    const Wait& wait = entry.sequence.Waiting();
    entry.frame = frame;
    // A wait of 0.5 at time 2.0 is due at 2.5. A next-frame wait is due at once, and only the
    // frame number holds it back.
    entry.resumeAt = wait.nextFrame ? now : now + wait.seconds;
}

void Scheduler::Start(Component& owner, Sequence sequence, double now, std::uint64_t frame) {
    auto entry = std::make_unique<Running>(Running{&owner, std::move(sequence)});
    // The outer value is saved because a running sequence may itself start another one.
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
            // Destroying a coroutine while it executes is undefined, so it is only marked here and
            // Settle ends it after Resume returns.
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
        // A resumed sequence may start others and make running_ grow; the entries are held by
        // pointer, so this reference stays valid.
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
    std::uint32_t slot;
    if (!freeSlots_.empty()) {
        slot = freeSlots_.back();
        freeSlots_.pop_back();
    } else {
        slot = std::uint32_t(calls_.size());
        calls_.emplace_back();
    }
    Call& call = calls_[slot];
    call.serial = ++callSerial_;
    call.owner = &owner;
    call.name = std::move(name);
    call.fn = std::move(fn);
    heap_.push_back(Key{due, call.serial, slot});
    std::push_heap(heap_.begin(), heap_.end(), Later{});
}

void Scheduler::Free(std::uint32_t slot) {
    Call& call = calls_[slot];
    // Zero marks the slot as free and no longer matches the key still in the heap.
    call.serial = 0;
    call.owner = nullptr;
    call.fn = nullptr;
    freeSlots_.push_back(slot);
}

void Scheduler::Cancel(const Component& owner, std::string_view name) {
    for (std::uint32_t i = 0; i < calls_.size(); ++i)
        if (calls_[i].serial && calls_[i].owner == &owner && calls_[i].name == name) Free(i);
}

void Scheduler::CancelAll(const Component& owner) {
    for (std::uint32_t i = 0; i < calls_.size(); ++i)
        if (calls_[i].serial && calls_[i].owner == &owner) Free(i);
}

bool Scheduler::IsInvoking(const Component& owner, std::string_view name) const {
    return std::any_of(calls_.begin(), calls_.end(), [&](const Call& c) {
        return c.serial && c.owner == &owner && c.name == name;
    });
}

void Scheduler::CallDue(double now) {
    // Calls scheduled while calling run no earlier than the next frame.
    const std::uint64_t lastSerial = callSerial_;
    std::vector<Key> later;
    while (!heap_.empty() && heap_.front().due <= now + kTimeEpsilon) {
        std::pop_heap(heap_.begin(), heap_.end(), Later{});
        const Key key = heap_.back();
        heap_.pop_back();
        // If serial 7 in slot 3 is cancelled and the slot is reused for serial 8, the old key
        // finds 8 and is skipped, so the new call does not run early.
        if (calls_[key.slot].serial != key.serial) continue;  // cancelled
        if (key.serial > lastSerial) {
            // Set aside until the loop ends; put back at once, a call that schedules itself again
            // with no delay would keep this loop going forever.
            later.push_back(key);
            continue;
        }
        // The function is moved out and its slot freed before the call, since it may call Invoke,
        // which can reuse that slot or reallocate calls_.
        auto fn = std::move(calls_[key.slot].fn);
        Free(key.slot);
        fn();
    }
    for (const Key& key : later) {
        heap_.push_back(key);
        std::push_heap(heap_.begin(), heap_.end(), Later{});
    }
}

void Scheduler::WakeAt(Component& owner, double due) {
    wakeUps_.push_back(WakeUp{due, ++wakeSerial_, &owner});
    std::push_heap(wakeUps_.begin(), wakeUps_.end(), LaterWakeUp{});
}

void Scheduler::WakeDue(double now, const std::function<void(Component&)>& wake) {
    while (!wakeUps_.empty() && wakeUps_.front().due <= now + kTimeEpsilon) {
        std::pop_heap(wakeUps_.begin(), wakeUps_.end(), LaterWakeUp{});
        Component& owner = *wakeUps_.back().owner;
        // Removed before wake runs, so wake may schedule a new wake-up without disturbing this
        // one.
        wakeUps_.pop_back();
        wake(owner);
    }
}

void Scheduler::ForgetWakes(const Component& owner) {
    // Erasing from the middle breaks the heap order, so it is rebuilt whenever something was
    // removed.
    if (std::erase_if(wakeUps_, [&](const WakeUp& w) { return w.owner == &owner; }) > 0)
        std::make_heap(wakeUps_.begin(), wakeUps_.end(), LaterWakeUp{});
}

}  // namespace engine
