#pragma once
// Plays the art's synthesized clips through SDL audio, several at once. Without an audio device
// it plays silently: clips are still counted, nothing is logged beyond one line.
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <SDL.h>

#include "engine/paint/Art.hpp"

namespace engine::sdl {

class AudioPlayer {
  public:
    static constexpr int kSampleRate = 44100;
    static constexpr std::size_t kMaxVoices = 16;

    /// Where mixed sound goes: the default audio device (silent when there is none),
    /// nowhere, or to whoever calls Mix (tools and tests).
    enum class Output { Device, Silent, Manual };

    /// Synthesizes the clips of `art` and opens the output.
    AudioPlayer(const paint::Art& art, Output output);
    ~AudioPlayer();
    AudioPlayer(const AudioPlayer&) = delete;
    AudioPlayer& operator=(const AudioPlayer&) = delete;

    /// Whether sound reaches a device.
    bool audible() const { return device_ != 0; }
    /// Starts `clip` at `pitch` (playback speed) and `volume`; unknown ids are logged once.
    void Play(const std::string& clip, float pitch, float volume);
    /// Number of clips started so far, audible or not.
    int started() const { return started_; }
    /// Length in samples of a clip; 0 when unknown.
    std::size_t ClipLength(const std::string& clip) const;
    /// Mixes the playing voices into `out` (mono); the device callback uses it.
    void Mix(float* out, int frames);
    /// Voices still playing.
    std::size_t playing() const;

  private:
    struct Voice {
        const std::vector<float>* samples;
        double position;
        double step;
        float volume;
    };
    static void Callback(void* self, Uint8* stream, int bytes);

    std::map<std::string, std::vector<float>> clips_;
    std::vector<Voice> voices_;
    mutable std::mutex mutex_;
    SDL_AudioDeviceID device_ = 0;
    bool manual_ = false;
    bool subsystem_ = false;
    int started_ = 0;
    std::set<std::string> reported_;
};

}  // namespace engine::sdl
