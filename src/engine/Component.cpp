/*
 * Forwards a component's timing requests to its runtime, which owns the scheduler and the lists of
 * components to visit each frame or fixed step. The component itself is the key for its sequences,
 * delayed calls and wakes, so its destructor must withdraw them all. Apart from SetEnabled and the
 * destructor, these methods need a component already attached to an object.
 */
#include "engine/Component.hpp"

#include "engine/Log.hpp"
#include "engine/Object.hpp"
#include "engine/Runtime.hpp"

namespace engine {

// A component never attached to an object has no runtime to leave.
Component::~Component() {
    if (!object_) return;
    runtime().scheduler().StopAll(*this);
    runtime().scheduler().CancelAll(*this);
    runtime().scheduler().ForgetWakes(*this);
    runtime().Unregister(*this);
}

Runtime& Component::runtime() const {
    return object_->runtime();
}

void Component::SetEnabled(bool enabled) {
    // Only a change from disabled to enabled flags the runtime that a Start may be due.
    if (enabled && !enabled_ && object_) runtime().startsDue_ = true;
    enabled_ = enabled;
}

void Component::WantUpdate(bool wanted) {
    runtime().updaters_.SetWanted(*this, wanted);
}

void Component::WantFixedUpdate(bool wanted) {
    runtime().fixedUpdaters_.SetWanted(*this, wanted);
}

void Component::WakeFixedUpdateAt(double time) {
    runtime().scheduler().WakeAt(*this, time);
}

bool Component::isActiveAndEnabled() const {
    return enabled_ && object_->activeInHierarchy();
}

void Component::StartSequence(Sequence sequence) {
    if (!object_->activeInHierarchy()) {
        LogError("cannot start a timed sequence on inactive object " + object_->name());
        return;
    }
    const Time& t = runtime().time();
    runtime().scheduler().Start(*this, std::move(sequence), t.time, t.frameCount);
}

void Component::StopAllSequences() {
    runtime().scheduler().StopAll(*this);
}

// The delay becomes an absolute game time: 2 seconds asked for at 12.5 is due at 14.5.
void Component::Invoke(std::string name, double delay, std::function<void()> operation) {
    runtime().scheduler().Invoke(*this, std::move(name), runtime().time().time + delay,
                                 std::move(operation));
}

void Component::CancelInvoke(std::string_view name) {
    runtime().scheduler().Cancel(*this, name);
}
// Unlike cancelling by name, this also drops pending fixed-update wakes; running sequences go on.
void Component::CancelInvoke() {
    runtime().scheduler().CancelAll(*this);
    runtime().scheduler().ForgetWakes(*this);
}

bool Component::IsInvoking(std::string_view name) const {
    return runtime().scheduler().IsInvoking(*this, name);
}

}  // namespace engine
