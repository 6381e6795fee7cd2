#pragma once
// Scene objects: a tree of named, tagged, transformable nodes that carry components.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <utility>
#include <vector>

#include "engine/Math.hpp"
#include "engine/Ref.hpp"

namespace engine {

class Component;
class Runtime;

class Object : public Trackable {
  public:
    Object(Runtime& runtime, std::string name);
    ~Object() override;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    Runtime& runtime() const { return *runtime_; }

    // Identity
    const std::string& name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    const std::string& tag() const { return tag_; }
    void SetTag(std::string tag) { tag_ = std::move(tag); }
    bool CompareTag(std::string_view tag) const { return tag_ == tag; }

    // Activation
    bool activeSelf() const { return active_; }
    /// Active and every ancestor active (kept up to date, so frames can ask it cheaply).
    bool activeInHierarchy() const { return activeInHierarchy_; }
    /// Deactivating stops the timed sequences of the components below.
    void SetActive(bool active);

    // Hierarchy
    Object* parent() const { return parent_; }
    std::size_t childCount() const { return children_.size(); }
    Object& GetChild(std::size_t index) const { return *children_.at(index); }
    const std::vector<std::unique_ptr<Object>>& children() const { return children_; }
    /// Moves this object under `parent` (nullptr: a root of the scene), as the last child.
    /// With `keepWorld`, the world position, rotation and scale stay as they were.
    void SetParent(Object* parent, bool keepWorld = true);
    int GetSiblingIndex() const;
    /// Moves this object among its siblings; the index is clamped to the valid range.
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling() { SetSiblingIndex(1 << 30); }
    /// Direct child by name, or a '/'-separated path of names; nullptr if absent.
    Object* Find(std::string_view path) const;
    /// This object or any descendant with `name`, depth first; nullptr if absent.
    Object* FindInChildren(std::string_view name);
    /// Creates a new empty child, as the last child.
    Object& CreateChild(std::string name);

    // Transform (z rotation in degrees; z of position and scale is carried, not used)
    Vec3 localPosition() const { return localPosition_; }
    void SetLocalPosition(Vec3 p) { localPosition_ = p; }
    Vec3 localScale() const { return localScale_; }
    void SetLocalScale(Vec3 s) { localScale_ = s; }
    float localRotation() const { return localRotation_; }
    void SetLocalRotation(float degrees) { localRotation_ = degrees; }
    /// Adds `degrees` to the local rotation.
    void Rotate(float degrees) { localRotation_ += degrees; }
    Affine2 LocalMatrix() const;
    Affine2 WorldMatrix() const;
    Vec2 position() const { return WorldMatrix().Apply({0, 0}); }
    void SetPosition(Vec2 world);
    /// Rect size in local units, used for drawing and taps; (0, 0) has no area.
    Vec2 size() const { return size_; }
    void SetSize(Vec2 s) { size_ = s; }
    /// Whether the world point lies within this object's rect.
    bool Contains(Vec2 world) const;

    // Components
    template <class T, class... Args>
    T& AddComponent(Args&&... args) {
        auto component = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *component;
        Attach(std::move(component));
        return ref;
    }
    /// The first component that is a T. Answers are remembered until a component is added:
    /// the drawing and input passes ask every object for several kinds every frame.
    template <class T>
    T* GetComponent() const {
        const std::type_info* kind = &typeid(T);
        for (const auto& [asked, found] : lookups_)
            if (asked == kind) return static_cast<T*>(found);
        T* found = nullptr;
        for (auto& c : components_)
            if ((found = dynamic_cast<T*>(c.get()))) break;
        lookups_.emplace_back(kind, found);
        return found;
    }
    template <class T>
    T* GetComponentInChildren() {
        if (auto* t = GetComponent<T>()) return t;
        for (auto& child : children_)
            if (auto* t = child->GetComponentInChildren<T>()) return t;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    /// Visits this object and its descendants in tree (drawing) order.
    void Walk(const std::function<void(Object&)>& visit);

    // Lifetime
    /// Marks for destruction at the end of the frame (children too).
    void Destroy();
    bool destroyPending() const { return destroyPending_; }
    /// Keeps this root object when another scene is loaded.
    void DontDestroyOnLoad();
    /// Whether this root survives scene loads.
    bool survivesLoad() const { return survivesLoad_; }

  private:
    friend class Runtime;
    friend class Scene;
    friend Object& Instantiate(const Object&, Object*);
    void Attach(std::unique_ptr<Component> component);
    std::unique_ptr<Object> Detach();
    std::unique_ptr<Object> CloneTree(Runtime& runtime, CloneContext& ctx) const;
    void StopSequencesBelow();
    void RefreshActive();
    void WakeBelow();
    /// Where a root with this object's survival sits: the scene view, or the canvas itself.
    Affine2 RootView() const;

    Runtime* runtime_;
    std::string name_;
    std::string tag_ = "Untagged";
    bool active_ = true;
    bool activeInHierarchy_ = true;
    bool destroyPending_ = false;
    bool survivesLoad_ = false;
    Object* parent_ = nullptr;
    std::vector<std::unique_ptr<Object>> children_;
    std::vector<std::unique_ptr<Component>> components_;
    mutable std::vector<std::pair<const std::type_info*, void*>> lookups_;  // GetComponent's
    Vec3 localPosition_{};
    Vec3 localScale_{1, 1, 1};
    float localRotation_ = 0;
    Vec2 size_{};
};

/// Deep copy of `original` (objects and components; references inside the copy point into
/// the copy) under `parent` (nullptr: scene root). The copy keeps names and activation.
Object& Instantiate(const Object& original, Object* parent);

}  // namespace engine
