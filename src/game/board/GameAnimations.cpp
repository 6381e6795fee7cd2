// The shared timed sequences of the match controller.
#include <algorithm>

#include "engine/Runtime.hpp"
#include "game/board/BoardState.hpp"
#include "game/board/GameController.hpp"
#include "game/board/SquareController.hpp"

namespace quartet {
namespace {

using engine::Vec2;

// Compared with squared distances, so it stands for a gap of about 0.00001 units.
constexpr float kArrived = 9.9999994e-11f;

// Raises the shared flag for the life of a sequence, so one that is stopped early (its
// component destroyed, a scene change) cannot leave every die blocked.
// The flag is the animated object's world's; a sequence on no object raises nothing.
struct AnimatingFlag {
    explicit AnimatingFlag(engine::Object* animated)
        : flags(animated ? &BoardState::Of(animated->runtime()).gameController : nullptr) {
        Set(true);
    }
    ~AnimatingFlag() { Set(false); }
    void Set(bool on) {
        if (flags) flags->animating = on;
    }
    BoardState::MatchFlags* flags;
    // Not copyable, because a copy's destructor would lower the flag while the first sequence
    // still runs.
    AnimatingFlag(const AnimatingFlag&) = delete;
    AnimatingFlag& operator=(const AnimatingFlag&) = delete;
};

// From (0, 0) to (30, 40) with a step of 20, the distance is 50 and the result (12, 16). Once the
// rest fits in one step it returns `to` itself, so float error cannot keep a caller from arriving.
Vec2 TowardsBy(Vec2 from, Vec2 to, float maxStep) {
    const Vec2 d = to - from;
    const float dist = std::sqrt(d.SqrMagnitude());
    if (dist <= maxStep || dist == 0) return to;
    return from + d * (maxStep / dist);
}

}  // namespace

// `speed` is in units per frame, not per second, so the duration depends on the frame rate. If the
// object is destroyed on the way, the sequence ends without calling `action`.
engine::Sequence GameController::MoveTowards(engine::Ref<engine::Object> from, Vec2 to, Vec2 scale,
                                             float speed, Action action) {
    AnimatingFlag flag(from.get());
    // A zero scale means that the object keeps the scale it has.
    const bool setScale = scale.SqrMagnitude() >= kArrived;
    while (from) {
        const Vec2 at = from->localPosition().xy();
        if ((at - to).SqrMagnitude() < kArrived) {
            // An object that arrives inside a cell makes the cell arrange its children again,
            // before `action` runs.
            if (engine::Object* parent = from->parent())
                if (auto* cell = parent->GetComponent<SquareController>()) cell->PositionChildren();
            if (action) action();
            co_return;
        }
        const Vec2 next = TowardsBy(at, to, speed);
        from->SetLocalPosition({next.x, next.y, 0});
        if (setScale) from->SetLocalScale({scale.x, scale.y, 0});
        co_await engine::NextFrame{};
    }
}

// Grows by 0.1 a step, so from 1 to 3.3 takes about 23 steps. `action` runs once at the end, and
// not at all if the medal is destroyed first.
engine::Sequence GameController::IncreaseScale(engine::Ref<engine::Object> medal, Action action) {
    AnimatingFlag flag(medal.get());
    while (medal) {
        const engine::Vec3 s = medal->localScale();
        if (s.x >= 3.3f) {
            if (action) action();
            co_return;
        }
        medal->SetLocalScale({s.x + 0.1f, s.y + 0.1f, 0});
        // A medal that is not visible in the scene must not hold up the dice.
        if (!medal->activeInHierarchy()) flag.Set(false);
        co_await engine::Seconds{0.01};
    }
}

// Only x decides when to stop, so both axes should shrink by the same amount. From 3 to 0.5 takes
// about 25 steps.
engine::Sequence GameController::DecreaseScale(engine::Ref<engine::Object> transform, Vec2 start,
                                               Vec2 end, Action action) {
    AnimatingFlag flag(transform.get());
    if (transform) transform->SetLocalScale({start.x, start.y, 0});
    while (transform && transform->localScale().x > end.x) {
        const engine::Vec3 s = transform->localScale();
        // Tenths do not add up exactly in float: the last step lands on `end`, never past it.
        transform->SetLocalScale({std::max(s.x - 0.1f, end.x), std::max(s.y - 0.1f, end.y), 0});
        co_await engine::Seconds{0.01};
    }
    if (transform && action) action();
}

// Nothing is checked after the wait, so `action` itself must test whether the objects it captured
// still exist.
engine::Sequence GameController::DelayCall(Action action, float delay) {
    co_await engine::Seconds{delay};
    if (action) action();
}

engine::Sequence GameController::PopWindow(engine::Ref<engine::Object> window, bool active) {
    if (!window) co_return;
    if (active) {
        // A window already open keeps its scale, so opening it again does not replay the growth.
        if (!window->activeSelf()) window->SetLocalScale({0, 0, 0});
        if (engine::Object* parent = window->parent()) parent->SetActive(true);
        window->SetActive(true);
        while (window && window->localScale().x < 1) {
            // The step of 0.1 is measured along the diagonal, about 0.07 per axis, so opening from
            // 0 takes 15 steps.
            const Vec2 s = TowardsBy(window->localScale().xy(), {1, 1}, 0.1f);
            window->SetLocalScale({s.x, s.y, 0});
            co_await engine::Seconds{0.01};
        }
        co_return;
    }
    while (window && window->localScale().x > 0) {
        const Vec2 s = TowardsBy(window->localScale().xy(), {0, 0}, 0.1f);
        window->SetLocalScale({s.x, s.y, 0});
        co_await engine::NextFrame{};
    }
    // The window may have been destroyed during a wait. Its parent was switched on with it and is
    // switched off with it.
    if (!window) co_return;
    window->SetActive(false);
    if (engine::Object* parent = window->parent()) parent->SetActive(false);
}

}  // namespace quartet
