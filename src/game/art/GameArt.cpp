/*
 * Bundles the sprite recipes, animator look and clip synthesizer for the front end; sound-id clips
 * go first, so their positions still match the ids.
 */
#include "game/art/GameArt.hpp"

#include "game/art/AnimationLook.hpp"
#include "game/art/SoundSynth.hpp"
#include "game/art/SpriteArt.hpp"

namespace quartet::art {

engine::paint::Art GameArt() {
    engine::paint::Art art;
    art.sprites = AllSpriteRecipes;
    art.iconSprite = "dice-6";
    art.look = LookOf;
    art.clipIds.assign(kClipIds.begin(), kClipIds.end());
    art.clipIds.insert(art.clipIds.end(), kObjectClipIds.begin(), kObjectClipIds.end());
    art.clip = SynthesizeClip;
    return art;
}

}  // namespace quartet::art
