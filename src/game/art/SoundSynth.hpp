#pragma once
// The game's fourteen short sounds, synthesized from tones and noise at start-up.
#include <array>
#include <string_view>
#include <vector>

namespace quartet::art {

/// Clip ids in sound-id order (0 "dice" to 13 "stop").
inline constexpr std::array<std::string_view, 14> kClipIds = {
    "dice",     "move",       "catch",    "return", "notif", "entry", "pass",
    "transfer", "spacecraft", "applause", "slide",  "key",   "key2",  "stop"};

/// Mono samples in -1..1 of the clip `id` at `sampleRate`; empty for an unknown id.
std::vector<float> SynthesizeClip(std::string_view id, int sampleRate);

}  // namespace quartet::art
