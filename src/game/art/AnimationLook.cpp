#include "game/art/AnimationLook.hpp"

#include <cmath>

namespace quartet::art {

AnimatedLook LookOf(const engine::Animator* animator, double seconds) {
    AnimatedLook look;
    if (!animator) return look;
    if (animator->GetBool("fired")) {
        // About fourteen faces a second, in an order that never repeats a face.
        static constexpr int kFaces[] = {3, 6, 2, 5, 1, 4};
        const auto step = static_cast<long long>(seconds * 14);
        look.sprite = "dice-" + std::to_string(kFaces[step % 6]);
        const float wobble = 14.f * float(std::sin(seconds * 31));
        const float bounce = 1.f + 0.08f * float(std::fabs(std::sin(seconds * 19)));
        look.motion = engine::Affine2::Trs({0, 0}, wobble, {bounce, bounce});
    }
    // The glow breathes while the die waits for its throw ("ready"), and stays on, steady,
    // for the rest of the turn: a steady glow costs no redraw.
    if (animator->GetBool("turn"))
        look.glow = animator->GetBool("ready") ? 0.55f + 0.4f * float(std::sin(seconds * 5))
                                               : 0.75f;
    return look;
}

}  // namespace quartet::art
