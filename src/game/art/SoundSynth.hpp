#pragma once
// The game's short sounds, synthesized from tones and noise at start-up.
#include <array>
#include <string_view>
#include <vector>

namespace quartet::art {

/// Clip ids in sound-id order (0 "dice" to 13 "stop").
inline constexpr std::array<std::string_view, 14> kClipIds = {
    "dice",     "move",       "catch",    "return", "notif", "entry", "pass",
    "transfer", "spacecraft", "applause", "slide",  "key",   "key2",  "stop"};

/// Clips that scene objects play on their own, beside the sound ids: the trap's closing.
inline constexpr std::array<std::string_view, 1> kObjectClipIds = {"trap"};

/// Mono samples in -1..1 of the clip `id` at `sampleRate`; empty for an unknown id.
std::vector<float> SynthesizeClip(std::string_view id, int sampleRate);

}  // namespace quartet::art
