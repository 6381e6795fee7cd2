/*
 * Plays a numbered sound through the audio source on the matching child of one parent object, and
 * stays silent for an id without one.
 */
#include "game/board/SoundController.hpp"

#include "engine/Media.hpp"
#include "engine/Runtime.hpp"
#include "game/board/GameController.hpp"

namespace quartet {
namespace {

engine::AudioSource* Source(engine::Object* sounds, int soundId) {
    if (!sounds || soundId < 0 || std::size_t(soundId) >= sounds->childCount()) return nullptr;
    return sounds->GetChild(std::size_t(soundId)).GetComponent<engine::AudioSource>();
}

}  // namespace

void SoundController::PlaySound(int soundId) {
    if (runtime().settings().GetInt("sound", 0) != 0) return;
    auto* source = Source(sounds.get(), soundId);
    if (!source) return;
    source->Play();
    // Sent only after the source was started, so muted or absent sounds emit no event.
    if (auto* gc = object().GetComponent<GameController>()) gc->Emit("sound", {{"id", soundId}});
}

void SoundController::PlaySoudAtPitch(int soundId, float pitch) {
    if (runtime().settings().GetInt("sound", 0) == 1) return;
    auto* source = Source(sounds.get(), soundId);
    if (!source) return;
    // The pitch stays on the source, so a later PlaySound of the same id keeps it.
    source->pitch = pitch;
    source->Play();
}

}  // namespace quartet
