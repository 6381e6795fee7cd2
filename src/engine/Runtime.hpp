#pragma once
// The engine's runtime: the current scene and its objects, the frame loop, timed sequences
// and delayed calls, time, input, the settings store and the device state.
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/FrameList.hpp"
#include "engine/Input.hpp"
#include "engine/MainThreadQueue.hpp"
#include "engine/NetworkStatus.hpp"
#include "engine/Object.hpp"
#include "engine/Random.hpp"
#include "engine/Scheduler.hpp"
#include "engine/SettingsStore.hpp"
#include "engine/Time.hpp"

namespace engine {

class AudioSource;

/// Base of what a program keeps per world beside the scene tree (its own state object).
class WorldState {
  public:
    virtual ~WorldState() = default;
};

class Runtime {
  public:
    using SceneBuilder = std::function<void(Runtime&)>;

    explicit Runtime(std::unique_ptr<Clock> clock = std::make_unique<VirtualClock>(),
                     SettingsStore settings = {});
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    // Frames
    /// Runs one frame: main-thread queue, Start, fixed steps, Update, delayed calls,
    /// sequences, then end-of-frame work (destruction, scene switch, settings flush).
    void Frame();
    /// Runs frames until `seconds` of scaled game time have passed.
    void Advance(double seconds);
    /// Runs frames until `done` holds or `maxSeconds` of game time pass; whether it held.
    bool RunUntil(const std::function<bool()>& done, double maxSeconds);

    // Scenes
    void RegisterScene(std::string name, SceneBuilder builder);
    /// Replaces the current scene at the end of the frame; survivors stay.
    void LoadScene(std::string name);
    /// Builds the named scene now (start-up and tests).
    void LoadSceneNow(const std::string& name);
    const std::string& sceneName() const { return sceneName_; }

    // Objects
    /// A new root object of the current scene.
    Object& CreateObject(std::string name);
    /// The first active object with `name`, over survivors then scene roots; nullptr if none.
    Object* Find(std::string_view name) const;
    /// Every active object tagged `tag`, in tree order.
    std::vector<Object*> FindAllWithTag(std::string_view tag) const;
    /// Root objects in drawing order: the scene's, then the survivors.
    std::vector<Object*> Roots() const;
    /// Where the scene's roots sit on the canvas (identity: the whole canvas); survivors
    /// stay where they are. A banner strip above the scene shrinks the scene this way.
    const Affine2& sceneView() const { return sceneView_; }
    void SetSceneView(const Affine2& view) {
        sceneView_ = view;
        sceneViewMoves_ = !(view == Affine2{});
    }
    /// False while the scene view is the identity.
    bool sceneViewMoves() const { return sceneViewMoves_; }

    // Pointer
    /// Routes a tap at a world point to the top-most active, interactable widget under it.
    /// Returns the object whose widget took it, or nullptr.
    Object* TapAt(Vec2 world);
    /// Taps the centre of `object` through the same routing.
    Object* TapObject(Object& object);
    /// Taps the centre of the active object named `name`; nullptr when missing or covered.
    Object* Tap(std::string_view name);
    /// Top-most object under the point that catches taps (a widget or a raycast target).
    Object* HitTest(Vec2 world) const;

    // Services of the runtime
    Time& time() { return time_; }
    const Time& time() const { return time_; }
    Scheduler& scheduler() { return scheduler_; }
    SettingsStore& settings() { return settings_; }
    Input& input() { return input_; }
    Screen& screen() { return screen_; }
    Random& random() { return random_; }
    NetworkStatus& network() { return network_; }
    MainThreadQueue& mainThread() { return mainThread_; }
    /// The program's state object of this world, made from the world on first use; one
    /// object per world, asked for by its own type or by one it derives from.
    template <class T>
    T& State() {
        if (!state_) state_ = std::make_unique<T>(*this);
        if (typeid(*state_) == typeid(T)) return static_cast<T&>(*state_);
        if (T* state = dynamic_cast<T*>(state_.get())) return *state;
        throw std::logic_error("the world's state is of another type");
    }
    /// Receives every AudioSource::Play (the front end plays it; tools may record it).
    std::function<void(const AudioSource&)> audioOutput;

  private:
    friend class Object;
    friend class Component;
    friend Object& Instantiate(const Object&, Object*);
    void Register(Component& component);
    void Unregister(Component& component);
    void Wake(Component& component);
    void StartPending();
    void CallFrameHook(FrameList& list, void (Component::*hook)());
    void EndOfFrame();
    void DestroyPending();
    void DestroyTree(std::unique_ptr<Object> object);
    void ClearScene();
    std::vector<std::unique_ptr<Object>>& RootsOf(const Object& object);

    std::unique_ptr<Clock> clock_;
    SettingsStore settings_;
    Time time_;
    double fixedAccumulator_ = 0;
    Scheduler scheduler_;
    Input input_;
    Screen screen_;
    Random random_;
    NetworkStatus network_;
    MainThreadQueue mainThread_;

    std::map<std::string, SceneBuilder> builders_;
    std::string sceneName_;
    Affine2 sceneView_{};
    bool sceneViewMoves_ = false;
    std::string pendingScene_;
    bool building_ = false;
    std::vector<std::unique_ptr<Object>> sceneRoots_;
    std::vector<std::unique_ptr<Object>> survivorRoots_;
    FrameList updaters_;                 // the registered components that have Update
    FrameList fixedUpdaters_;            // ... and those that have FixedUpdate
    std::vector<Component*> unstarted_;  // registered components whose Start has not run
    bool startsDue_ = false;             // set when one of them may have become able to start
    std::vector<Ref<Object>> destroyQueue_;
    // Destroyed before the queue its services post to, after the scene (see ~Runtime).
    std::unique_ptr<WorldState> state_;
};

}  // namespace engine
