#pragma once
// Plays the game's fourteen short sounds by number, unless the "sound" setting turns them off.
#include "engine/Component.hpp"
#include "engine/Object.hpp"
#include "engine/Ref.hpp"

namespace quartet {

class SoundController : public engine::Behaviour<SoundController> {
  public:
    static constexpr int DICE = 0;
    static constexpr int MOVE = 1;
    static constexpr int CATCH = 2;
    static constexpr int RETURN = 3;
    static constexpr int NOTIF = 4;
    static constexpr int ENTRY = 5;
    static constexpr int PASS = 6;
    static constexpr int TRANSFER = 7;
    static constexpr int SPACECRAFT = 8;
    static constexpr int APPLAUSE = 9;
    static constexpr int SLIDE = 10;
    static constexpr int KEY = 11;
    static constexpr int KEY2 = 12;
    static constexpr int STOP = 13;

    /// Parent whose child N carries the audio source of sound id N.
    engine::Ref<engine::Object> sounds;

    /// Plays sound `soundId` when "sound" is 0 (or absent).
    void PlaySound(int soundId);
    /// Sets the pitch of sound `soundId` and plays it when "sound" is not 1.
    void PlaySoudAtPitch(int soundId, float pitch);
};

}  // namespace quartet
