/*
 * Drives a world frame by frame and owns its object trees. A component enters through Register,
 * gets Awake once its object is active and no scene is being built, and gets Start and the frame
 * hooks only after that. Destruction and scene switches asked for during a frame wait in
 * destroyQueue_ and pendingScene_ until EndOfFrame, so the hooks of that frame still find the tree
 * in place. Taps look for the last object drawn under the point and then climb to a widget that
 * takes them.
 */
#include "engine/Runtime.hpp"

#include <exception>

#include "engine/Component.hpp"
#include "engine/Graphics.hpp"
#include "engine/Log.hpp"
#include "engine/Widgets.hpp"

namespace engine {
namespace {

// Hooks run game code; a failure there is logged and stays inside that component.
template <class F>
void Guarded(Component& c, const char* hook, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        LogError(std::string(hook) + " of a component on " + c.object().name() +
                 " failed: " + e.what());
    }
}

void CallOnDestroy(Object& object) {
    // Children come before their parent, the last one first. No object is freed during this walk,
    // so an OnDestroy can still reach its parents and siblings.
    for (std::size_t i = object.childCount(); i-- > 0;) CallOnDestroy(object.GetChild(i));
    for (auto& c : object.components())
        if (c) Guarded(*c, "OnDestroy", [&] { c->OnDestroy(); });
}

bool CatchesTaps(const Object& o) {
    if (o.GetComponent<Selectable>()) return true;
    if (auto* image = o.GetComponent<Image>(); image && image->raycastTarget) return true;
    if (auto* text = o.GetComponent<Text>(); text && text->raycastTarget) return true;
    return false;
}

// A later match overwrites hit, so a child wins over its parent and a later sibling over an
// earlier one. Children are tried even when the point lies outside their parent, but an inactive
// object hides its whole subtree.
void HitWalk(Object& o, Vec2 world, Object*& hit) {
    if (!o.activeSelf()) return;
    if (o.Contains(world) && CatchesTaps(o)) hit = &o;
    for (std::size_t i = 0; i < o.childCount(); ++i) HitWalk(o.GetChild(i), world, hit);
}

Object* FindActive(Object& o, std::string_view name) {
    if (!o.activeSelf()) return nullptr;
    if (o.name() == name) return &o;
    for (std::size_t i = 0; i < o.childCount(); ++i)
        if (Object* found = FindActive(o.GetChild(i), name)) return found;
    return nullptr;
}

}  // namespace

Runtime::Runtime(std::unique_ptr<Clock> clock, SettingsStore settings)
    : clock_(std::move(clock)),
      settings_(std::move(settings)),
      updaters_(&Component::updateSlot_),
      fixedUpdaters_(&Component::fixedSlot_) {}

// Objects go first, while the services their OnDestroy hooks may use still exist. The flush comes
// last so that settings changed by those hooks are written too.
Runtime::~Runtime() {
    ClearScene();
    while (!survivorRoots_.empty()) {
        auto root = std::move(survivorRoots_.back());
        survivorRoots_.pop_back();
        DestroyTree(std::move(root));
    }
    state_.reset();
    settings_.Flush();
}

void Runtime::Register(Component& component) {
    if (component.hooks_ & Component::kUpdateHook) updaters_.Add(component);
    if (component.hooks_ & Component::kFixedUpdateHook) fixedUpdaters_.Add(component);
    unstarted_.push_back(&component);
    startsDue_ = true;
    if (component.object().activeInHierarchy()) Wake(component);
}

void Runtime::Unregister(Component& component) {
    updaters_.Remove(component);
    fixedUpdaters_.Remove(component);
    std::erase(unstarted_, &component);
}

void Runtime::Wake(Component& component) {
    // During a build Awake is put off until LoadSceneNow wakes the finished roots. The flag is set
    // before the hook runs, so a Wake from inside Awake does not run it twice.
    if (component.awakened_ || building_) return;
    component.awakened_ = true;
    Guarded(component, "Awake", [&] { component.Awake(); });
}

void Runtime::StartPending() {
    // Only components that have not started are looked at, and only after one may have become
    // able to (registered, activated, enabled); Start may register more, which start in this
    // same pass.
    if (!std::exchange(startsDue_, false)) return;
    // The loop goes by index because a Start that registers components makes the vector grow,
    // which would invalidate iterators.
    for (std::size_t i = 0; i < unstarted_.size(); ++i) {
        Component* c = unstarted_[i];
        if (!c || c->started_ || !c->awakened_ || !c->isActiveAndEnabled()) continue;
        // Set before the call, so a component whose Start throws is not started again and still
        // gets its frame hooks.
        c->started_ = true;
        Guarded(*c, "Start", [&] { c->Start(); });
    }
    std::erase_if(unstarted_, [](Component* c) { return !c || c->started_; });
}

void Runtime::CallFrameHook(FrameList& list, void (Component::*hook)()) {
    list.Visit([hook](Component& c) {
        if (!c.started_ || !c.enabled_ || !c.object_->activeInHierarchy()) return;
        Guarded(c, "frame hook", [&] { (c.*hook)(); });
    });
}

void Runtime::Frame() {
    const double unscaled = clock_->NextFrame();
    time_.unscaledDeltaTime = unscaled;
    time_.deltaTime = unscaled * time_.timeScale;
    time_.time += time_.deltaTime;
    time_.unscaledTime += unscaled;
    ++time_.frameCount;

    // Queued work runs before StartPending so that components it creates can start in this same
    // frame.
    mainThread_.Drain();
    StartPending();
    fixedAccumulator_ += time_.deltaTime;
    const double frameDelta = time_.deltaTime;
    // Runs as many whole steps as fit and carries the rest over. With a step of 0.02, an empty
    // accumulator and a frame of 0.05, two steps run and 0.01 is left for the next frame. The 1e-9
    // lets a sum that rounding left just short still count as a full step.
    while (fixedAccumulator_ + 1e-9 >= time_.fixedDeltaTime) {
        fixedAccumulator_ -= time_.fixedDeltaTime;
        // FixedUpdate reads the fixed step as deltaTime; the frame's own value is put back before
        // Update.
        time_.deltaTime = time_.fixedDeltaTime;
        scheduler_.WakeDue(time_.time, [this](Component& c) { fixedUpdaters_.SetWanted(c, true); });
        CallFrameHook(fixedUpdaters_, &Component::FixedUpdate);
    }
    time_.deltaTime = frameDelta;
    CallFrameHook(updaters_, &Component::Update);
    scheduler_.CallDue(time_.time);
    scheduler_.ResumeDue(time_.time, time_.frameCount);
    EndOfFrame();
    // Cleared last, so a key reported before the frame is visible to every hook of that frame and
    // to none of the next.
    input_.keysDown.clear();
}

void Runtime::Advance(double seconds) {
    // The tolerance avoids an extra frame: ten frames of 0.1 from time 0 add up to slightly less
    // than 1.0, and Advance(1.0) must stop there.
    const double end = time_.time + seconds;
    while (time_.time + 1e-9 < end) Frame();
}

bool Runtime::RunUntil(const std::function<bool()>& done, double maxSeconds) {
    const double end = time_.time + maxSeconds;
    // The condition is tested before the first frame and again before the time limit, so one that
    // already holds runs no frame and one met by the last frame still counts.
    while (!done()) {
        if (time_.time >= end) return false;
        Frame();
    }
    return true;
}

void Runtime::EndOfFrame() {
    DestroyPending();
    // The name is taken out before loading, so a LoadScene made from an Awake of the new scene is
    // kept for the end of the next frame.
    if (!pendingScene_.empty()) LoadSceneNow(std::exchange(pendingScene_, {}));
    updaters_.Compact();
    fixedUpdaters_.Compact();
    settings_.FlushInBackground();
}

void Runtime::DestroyPending() {
    while (!destroyQueue_.empty()) {
        // The queue is moved out because OnDestroy hooks may add to it; the outer loop then takes
        // those additions in another round.
        auto queue = std::move(destroyQueue_);
        destroyQueue_.clear();
        for (auto& ref : queue) {
            Object* object = ref.get();
            // Empty when the object already went, either with an ancestor's tree or through an
            // earlier entry for the same object.
            if (!object) continue;
            bool ancestorPending = false;
            for (Object* p = object->parent(); p; p = p->parent())
                ancestorPending |= p->destroyPending();
            // An object below a pending ancestor is left to that ancestor's tree, so its OnDestroy
            // runs once.
            if (!ancestorPending) DestroyTree(object->Detach());
        }
    }
}

void Runtime::DestroyTree(std::unique_ptr<Object> object) {
    CallOnDestroy(*object);
    object.reset();
}

void Runtime::ClearScene() {
    // Each root leaves the list before its hooks run and the list is read afresh every turn, so a
    // root that a hook adds to the scene is destroyed as well.
    while (!sceneRoots_.empty()) {
        auto root = std::move(sceneRoots_.back());
        sceneRoots_.pop_back();
        DestroyTree(std::move(root));
    }
}

void Runtime::RegisterScene(std::string name, SceneBuilder builder) {
    builders_[std::move(name)] = std::move(builder);
}

void Runtime::LoadScene(std::string name) {
    pendingScene_ = std::move(name);
}

void Runtime::LoadSceneNow(const std::string& name) {
    auto it = builders_.find(name);
    // An unknown name leaves the current scene untouched.
    if (it == builders_.end()) {
        LogError("no scene named " + name);
        return;
    }
    ClearScene();
    sceneName_ = name;
    building_ = true;
    try {
        // When the builder throws, the roots it made so far stay and are woken below like those of
        // a complete scene.
        it->second(*this);
    } catch (const std::exception& e) {
        LogError("building scene " + name + " failed: " + e.what());
    }
    building_ = false;
    // Awake runs once the whole scene exists, so components can find each other. A root
    // that moves to the survivors in its Awake leaves the list, so the roots are taken first.
    std::vector<Object*> built;
    for (auto& root : sceneRoots_) built.push_back(root.get());
    for (Object* root : built) root->WakeBelow();
}

Object& Runtime::CreateObject(std::string name) {
    sceneRoots_.push_back(std::make_unique<Object>(*this, std::move(name)));
    return *sceneRoots_.back();
}

std::vector<Object*> Runtime::Roots() const {
    std::vector<Object*> roots;
    for (auto& r : sceneRoots_) roots.push_back(r.get());
    for (auto& r : survivorRoots_) roots.push_back(r.get());
    return roots;
}

Object* Runtime::Find(std::string_view name) const {
    for (auto* list : {&survivorRoots_, &sceneRoots_})
        for (auto& root : *list)
            if (Object* found = FindActive(*root, name)) return found;
    return nullptr;
}

std::vector<Object*> Runtime::FindAllWithTag(std::string_view tag) const {
    std::vector<Object*> found;
    for (Object* root : Roots())
        root->Walk([&](Object& o) {
            if (o.activeInHierarchy() && o.tag() == tag) found.push_back(&o);
        });
    return found;
}

std::vector<std::unique_ptr<Object>>& Runtime::RootsOf(const Object& object) {
    // A child is owned by its parent's list whatever its survivesLoad_ says; the flag picks a list
    // only for roots.
    if (object.parent_) return object.parent_->children_;
    return object.survivesLoad_ ? survivorRoots_ : sceneRoots_;
}

Object* Runtime::HitTest(Vec2 world) const {
    Object* hit = nullptr;
    for (Object* root : Roots()) HitWalk(*root, world, hit);
    return hit;
}

Object* Runtime::TapAt(Vec2 world) {
    // A missing or disabled widget lets the tap climb to the parent, while an enabled one that is
    // not interactable swallows it. A tap on a label inside a button thus hits the label and runs
    // the button's OnTap.
    for (Object* o = HitTest(world); o; o = o->parent()) {
        auto* widget = o->GetComponent<Selectable>();
        if (!widget || !widget->enabled()) continue;
        if (!widget->interactable) return nullptr;
        Guarded(*widget, "tap", [&] { widget->OnTap(); });
        return o;
    }
    return nullptr;
}

Object* Runtime::TapObject(Object& object) {
    return TapAt(object.position());
}

Object* Runtime::Tap(std::string_view name) {
    Object* object = Find(name);
    return object ? TapObject(*object) : nullptr;
}

}  // namespace engine
