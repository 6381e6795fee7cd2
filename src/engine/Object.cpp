/*
 * Implements the scene tree: ownership, cached activity, transforms and deep copies. Sibling lists
 * own their objects, and a move takes the owning pointer out with Detach and pushes it into
 * another list. Changes of activity refresh the cached flags of the whole subtree first, and only
 * then stop sequences or wake components. Instantiate copies objects, then components, re-points
 * references, attaches the components and wakes them last.
 */
#include "engine/Object.hpp"

#include <algorithm>

#include "engine/Component.hpp"
#include "engine/Log.hpp"
#include "engine/Runtime.hpp"

namespace engine {

Object::Object(Runtime& runtime, std::string name) : runtime_(&runtime), name_(std::move(name)) {}

Object::~Object() {
    // Children first, from the end, then this object's components.
    while (!children_.empty()) children_.pop_back();
    while (!components_.empty()) {
        // A component's destructor may call GetComponent and cache a pointer to one that is
        // destroyed next.
        lookups_.clear();
        components_.pop_back();
    }
    lookups_.clear();
}

void Object::RefreshActive() {
    const bool wasActive = activeInHierarchy_;
    // Uses the parent's cached flag, so a parent must be refreshed before its children.
    activeInHierarchy_ = active_ && (!parent_ || parent_->activeInHierarchy_);
    if (activeInHierarchy_ && !wasActive) runtime_->startsDue_ = true;
    for (auto& child : children_) child->RefreshActive();
}

void Object::SetActive(bool active) {
    if (active_ == active) return;
    // Under an inactive parent the flag is false before and after, so nothing is stopped or woken.
    const bool wasActive = activeInHierarchy();
    active_ = active;
    RefreshActive();
    if (wasActive && !active) StopSequencesBelow();
    if (!wasActive && activeInHierarchy()) WakeBelow();
}

void Object::StopSequencesBelow() {
    for (auto& c : components_) runtime_->scheduler().StopAll(*c);
    for (auto& child : children_) child->StopSequencesBelow();
}

void Object::WakeBelow() {
    // An inactive child ends its branch; what lies below waits until it is switched on.
    if (!active_) return;
    for (auto& c : components_) runtime_->Wake(*c);
    for (std::size_t i = 0; i < children_.size(); ++i) children_[i]->WakeBelow();
}

std::unique_ptr<Object> Object::Detach() {
    // RootsOf chooses the list by parent_, so parent_ may be cleared only after the erase. The
    // returned pointer is the sole owner: dropping it destroys this object.
    auto& siblings = runtime_->RootsOf(*this);
    auto it = std::find_if(siblings.begin(), siblings.end(),
                           [this](const auto& p) { return p.get() == this; });
    std::unique_ptr<Object> self = std::move(*it);
    siblings.erase(it);
    parent_ = nullptr;
    RefreshActive();
    return self;
}

void Object::SetParent(Object* parent, bool keepWorld) {
    // Finding this object among the new parent's ancestors would mean a cycle.
    for (Object* p = parent; p; p = p->parent_)
        if (p == this) {
            LogError("cannot parent " + name_ + " under itself");
            return;
        }
    // Both values are taken before Detach, which clears parent_ and refreshes activity as if this
    // were a root.
    const Affine2 world = WorldMatrix();
    const bool wasActive = activeInHierarchy();
    std::unique_ptr<Object> self = Detach();
    parent_ = parent;
    runtime_->RootsOf(*this).push_back(std::move(self));
    RefreshActive();
    if (keepWorld) {
        const Affine2 parentWorld = parent ? parent->WorldMatrix() : RootView();
        // World is parentWorld * local, so the inverse gives local back. With the parent at x 10
        // and scale 2, world x 30 becomes (30 - 10) / 2 = 10. A parent scaled to zero has no
        // inverse; Inverse then returns the identity and the world values become the local ones.
        const Affine2 local = parentWorld.Inverse() * world;
        const Vec2 scale = local.Scale();
        localPosition_ = {local.tx, local.ty, localPosition_.z};
        localRotation_ = local.Rotation();
        localScale_ = {scale.x, scale.y, localScale_.z};
    }
    const bool isActive = activeInHierarchy();
    if (wasActive && !isActive) StopSequencesBelow();
    if (!wasActive && isActive) WakeBelow();
}

int Object::GetSiblingIndex() const {
    const auto& siblings = runtime_->RootsOf(*this);
    for (std::size_t i = 0; i < siblings.size(); ++i)
        if (siblings[i].get() == this) return int(i);
    return 0;
}

void Object::SetSiblingIndex(int index) {
    auto& siblings = runtime_->RootsOf(*this);
    const int from = GetSiblingIndex();
    const int to = std::clamp(index, 0, int(siblings.size()) - 1);
    if (from == to) return;
    auto self = std::move(siblings[std::size_t(from)]);
    siblings.erase(siblings.begin() + from);
    // The index counts places after the erase: moving A to 2 in A B C leaves B C, then gives B C
    // A.
    siblings.insert(siblings.begin() + to, std::move(self));
}

Object* Object::Find(std::string_view path) const {
    const auto slash = path.find('/');
    const auto head = path.substr(0, slash);
    for (const auto& child : children_) {
        if (child->name_ != head) continue;
        if (slash == std::string_view::npos) return child.get();
        // Names may repeat, so when the rest of the path is missing here, the next child with this
        // name is tried.
        if (Object* found = child->Find(path.substr(slash + 1))) return found;
    }
    return nullptr;
}

Object* Object::FindInChildren(std::string_view name) {
    if (name_ == name) return this;
    for (auto& child : children_)
        if (Object* found = child->FindInChildren(name)) return found;
    return nullptr;
}

Object& Object::CreateChild(std::string name) {
    auto child = std::make_unique<Object>(*runtime_, std::move(name));
    child->parent_ = this;
    // A new child is itself active, so its cached flag equals its parent's.
    child->activeInHierarchy_ = activeInHierarchy_;
    children_.push_back(std::move(child));
    return *children_.back();
}

Affine2 Object::LocalMatrix() const {
    return Affine2::Trs(localPosition_.xy(), localRotation_, localScale_.xy());
}

Affine2 Object::RootView() const {
    return survivesLoad_ ? Affine2{} : runtime_->sceneView();
}

Affine2 Object::WorldMatrix() const {
    Affine2 m = LocalMatrix();
    const Object* root = this;
    for (const Object* p = parent_; p; p = p->parent_) {
        // Ancestors multiply from the left, so the innermost transform applies to a point first.
        m = p->LocalMatrix() * m;
        root = p;
    }
    // The topmost object decides whether the scene view applies, since DontDestroyOnLoad marks
    // only roots.
    return runtime_->sceneViewMoves() ? root->RootView() * m : m;
}

void Object::SetPosition(Vec2 world) {
    const Affine2 parentWorld = parent_ ? parent_->WorldMatrix() : RootView();
    const Vec2 local = parentWorld.Inverse().Apply(world);
    localPosition_ = {local.x, local.y, localPosition_.z};
}

bool Object::Contains(Vec2 world) const {
    if (size_.x <= 0 || size_.y <= 0) return false;
    // Testing in local space covers rotation and scale. The rect is centred on the origin: size
    // 100 by 40 spans -50 to 50 and -20 to 20, edges included.
    const Vec2 local = WorldMatrix().Inverse().Apply(world);
    return std::abs(local.x) <= size_.x / 2 && std::abs(local.y) <= size_.y / 2;
}

void Object::Attach(std::unique_ptr<Component> component) {
    component->object_ = this;
    // A remembered nullptr would otherwise hide the new component from GetComponent.
    lookups_.clear();
    components_.push_back(std::move(component));
    runtime_->Register(*components_.back());
}

void Object::Walk(const std::function<void(Object&)>& visit) {
    visit(*this);
    // An index stays usable if the visitor adds children; those are visited too.
    for (std::size_t i = 0; i < children_.size(); ++i) children_[i]->Walk(visit);
}

void Object::Destroy() {
    if (destroyPending_) return;
    // Keeps a second call from queueing the object twice.
    destroyPending_ = true;
    runtime_->destroyQueue_.emplace_back(this);
}

void Object::DontDestroyOnLoad() {
    if (parent_) {
        LogError("only root objects survive a scene load: " + name_);
        return;
    }
    if (survivesLoad_) return;
    std::unique_ptr<Object> self = Detach();
    survivesLoad_ = true;
    runtime_->survivorRoots_.push_back(std::move(self));
}

// Survival of loads and pending destruction are not copied. Cached activity is left at its default
// until Instantiate calls RefreshActive.
std::unique_ptr<Object> Object::CloneTree(Runtime& runtime, CloneContext& ctx) const {
    auto copy = std::make_unique<Object>(runtime, name_);
    ctx.Map(this, copy.get());
    copy->tag_ = tag_;
    copy->active_ = active_;
    copy->localPosition_ = localPosition_;
    copy->localScale_ = localScale_;
    copy->localRotation_ = localRotation_;
    copy->size_ = size_;
    for (const auto& child : children_) {
        auto childCopy = child->CloneTree(runtime, ctx);
        childCopy->parent_ = copy.get();
        copy->children_.push_back(std::move(childCopy));
    }
    return copy;
}

namespace {

// Components are copied after the whole object tree exists, so references to objects and
// components anywhere inside the copy can be re-pointed.
void CloneComponents(const Object& from, Object& to, CloneContext& ctx,
                     std::vector<std::pair<Object*, std::unique_ptr<Component>>>& out) {
    for (const auto& c : from.components()) {
        auto copy = c->Clone();
        ctx.Map(c.get(), copy.get());
        out.emplace_back(&to, std::move(copy));
    }
    for (std::size_t i = 0; i < from.childCount(); ++i)
        CloneComponents(from.GetChild(i), to.GetChild(i), ctx, out);
}

}  // namespace

Object& Instantiate(const Object& original, Object* parent) {
    Runtime& runtime = original.runtime();
    std::unique_ptr<Object> copy;
    std::vector<std::pair<Object*, std::unique_ptr<Component>>> components;
    {
        CloneContext ctx;
        copy = original.CloneTree(runtime, ctx);
        CloneComponents(original, *copy, ctx, components);
        // Needs the complete map, so it follows both copying passes.
        ctx.Remap();
    }
    Object& result = *copy;
    // Set before RootsOf, which picks the owning list by it.
    copy->parent_ = parent;
    runtime.RootsOf(result).push_back(std::move(copy));
    result.RefreshActive();
    // As when a scene is built: Awake runs once every copied component is attached, so
    // each can find the others.
    const bool wasBuilding = std::exchange(runtime.building_, true);
    for (auto& [owner, component] : components) owner->Attach(std::move(component));
    runtime.building_ = wasBuilding;
    if (result.activeInHierarchy()) result.WakeBelow();
    return result;
}

}  // namespace engine
