#pragma once
// Behaviour attached to a scene object. The engine calls the hooks: Awake when created,
// Start before the first frame, Update each frame, FixedUpdate each fixed step (0.02 s),
// OnDestroy when destroyed. Inactive objects and disabled components get no frame calls.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "engine/Ref.hpp"
#include "engine/Sequence.hpp"

namespace engine {

class Object;
class Runtime;

class Component : public Trackable {
  public:
    ~Component() override;
    Component& operator=(const Component&) = delete;

    Object& object() const { return *object_; }
    Runtime& runtime() const;
    bool enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    /// Enabled and on an object active in the hierarchy.
    bool isActiveAndEnabled() const;

    virtual void Awake() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void OnDestroy() {}
    /// A copy of this component for a copied object (see Behaviour).
    virtual std::unique_ptr<Component> Clone() const = 0;

    /// Runs `sequence` until its first wait now, then frame by frame; it stops when this
    /// component is destroyed or its object deactivated. Refused on an inactive object.
    void StartSequence(Sequence sequence);
    void StopAllSequences();
    /// Calls `operation` after `delay` seconds of game time, under `name`.
    void Invoke(std::string name, double delay, std::function<void()> operation);
    void CancelInvoke(std::string_view name);
    void CancelInvoke();
    bool IsInvoking(std::string_view name) const;

    /// Turns this component's Update (FixedUpdate) visits off while it has nothing to do in
    /// them, and on again. A component gets the visits of the hooks it overrides from the start.
    void WantUpdate(bool wanted);
    void WantFixedUpdate(bool wanted);
    /// Turns the FixedUpdate visits on again at the first fixed step at or after `time`.
    void WakeFixedUpdateAt(double time);

    /// Frame hooks a component class overrides (bits of kUpdateHook, kFixedUpdateHook).
    static constexpr unsigned kUpdateHook = 1, kFixedUpdateHook = 2;
    /// Which frame hooks `T` overrides, found from the types of its members at compile time.
    template <class T>
    static constexpr unsigned HooksOf() {
        unsigned hooks = 0;
        if (!std::is_same_v<decltype(&T::Update), void (Component::*)()>) hooks |= kUpdateHook;
        if (!std::is_same_v<decltype(&T::FixedUpdate), void (Component::*)()>)
            hooks |= kFixedUpdateHook;
        return hooks;
    }

  protected:
    Component() = default;
    Component(const Component& other) : Trackable(other), hooks_(other.hooks_) {
        enabled_ = other.enabled_;
    }
    /// Frame hooks of the concrete class; the frame loop visits only components that have one.
    unsigned hooks_ = kUpdateHook | kFixedUpdateHook;

  private:
    friend class Object;
    friend class Runtime;
    Object* object_ = nullptr;
    bool enabled_ = true;
    bool awakened_ = false;
    bool started_ = false;
    std::size_t updateSlot_ = 0, fixedSlot_ = 0;  // positions in the per-hook lists
};

/// Base for concrete components: supplies Clone() from the copy constructor. `Base` is
/// Component or an abstract component kind (such as Selectable) to derive through.
template <class Derived, class Base = Component>
class Behaviour : public Base {
  protected:
    Behaviour() { this->hooks_ = Component::HooksOf<Derived>(); }
    Behaviour(const Behaviour& other) : Base(other) {}

  public:
    std::unique_ptr<Component> Clone() const override {
        return std::make_unique<Derived>(static_cast<const Derived&>(*this));
    }
};

}  // namespace engine
