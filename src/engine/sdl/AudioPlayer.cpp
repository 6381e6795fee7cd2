/*
 * Renders the clips to mono float samples up front, then plays them as voices that Mix resamples
 * and sums into an output buffer. With a device, SDL calls Callback on its own audio thread, so
 * the voice list is shared with Play and guarded by the mutex. The clips are filled before the
 * device opens, because voices point into them. If no device could be opened, sounds are counted
 * but no voice is queued; manual mode queues voices without a device.
 */
#include "engine/sdl/AudioPlayer.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "engine/Log.hpp"

namespace engine::sdl {
namespace {

// ALSA prints a screenful of errors when asked for a card that is not there, so look for a
// sound server or a sound device first (unless a driver is named explicitly).
bool SoundOutputLikely() {
    if (const char* driver = std::getenv("SDL_AUDIODRIVER"); driver && *driver) return true;
    std::error_code ec;
    if (const char* run = std::getenv("XDG_RUNTIME_DIR"); run && *run) {
        const std::filesystem::path dir(run);
        // The error_code overloads turn a missing path into false, or an empty listing below,
        // instead of an exception.
        if (std::filesystem::exists(dir / "pulse" / "native", ec) ||
            std::filesystem::exists(dir / "pipewire-0", ec))
            return true;
    }
    if (std::getenv("PULSE_SERVER")) return true;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/snd", ec))
        if (entry.path().filename().string().starts_with("pcm")) return true;
    return false;
}

}  // namespace

AudioPlayer::AudioPlayer(const paint::Art& art, Output output) : manual_(output == Output::Manual) {
    if (art.clip)
        for (const std::string& id : art.clipIds) clips_[id] = art.clip(id, kSampleRate);
    if (output != Output::Device) return;
    if (!SoundOutputLikely()) {
        Log("no sound device found: sounds are silent");
        return;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Log("no audio: sounds are silent (" + std::string(SDL_GetError()) + ")");
        return;
    }
    // Noted before the device is opened, so the destructor shuts the subsystem down even if
    // opening fails.
    subsystem_ = true;
    SDL_AudioSpec want{};
    want.freq = kSampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = 512;
    want.callback = &AudioPlayer::Callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    // The final 0 allows no format changes: SDL converts if needed, and Mix can count on mono
    // floats.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) {
        Log("no audio device: sounds are silent (" + std::string(SDL_GetError()) + ")");
        return;
    }
    // SDL opens devices paused; callbacks begin here.
    SDL_PauseAudioDevice(device_, 0);
}

AudioPlayer::~AudioPlayer() {
    // Closing comes first, as it ends the callbacks that use this object's voices and mutex.
    if (device_) SDL_CloseAudioDevice(device_);
    if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void AudioPlayer::Play(const std::string& clip, float pitch, float volume) {
    auto it = clips_.find(clip);
    if (it == clips_.end()) {
        // The insertion succeeds only the first time, so each unknown name is logged once.
        if (reported_.insert(clip).second) Log("no sound named " + clip);
        return;
    }
    ++started_;
    if (!device_ && !manual_) return;
    // A negative or zero pitch would never end; play it slowly instead.
    const double step = std::clamp(double(pitch), 0.05, 4.0);
    std::lock_guard lock(mutex_);
    // New voices go to the back, so the one dropped at the limit is the oldest.
    if (voices_.size() >= kMaxVoices) voices_.erase(voices_.begin());
    voices_.push_back({&it->second, 0, step, std::clamp(volume, 0.f, 1.f)});
}

std::size_t AudioPlayer::ClipLength(const std::string& clip) const {
    auto it = clips_.find(clip);
    return it == clips_.end() ? 0 : it->second.size();
}

std::size_t AudioPlayer::playing() const {
    std::lock_guard lock(mutex_);
    return voices_.size();
}

void AudioPlayer::Mix(float* out, int frames) {
    std::fill(out, out + frames, 0.f);
    std::lock_guard lock(mutex_);
    for (Voice& v : voices_) {
        const auto& s = *v.samples;
        // Interpolation reads sample k + 1, so a voice stops at the last sample: with 3 samples,
        // position 1.25 mixes 0.75 of s[1] with 0.25 of s[2], and position 2 ends it. Clips of
        // fewer than two samples add nothing.
        for (int i = 0; i < frames && v.position + 1 < double(s.size()); ++i) {
            const auto k = std::size_t(v.position);
            const float frac = float(v.position - double(k));
            out[i] += v.volume * (s[k] + (s[k + 1] - s[k]) * frac);
            v.position += v.step;
        }
    }
    std::erase_if(voices_,
                  [](const Voice& v) { return v.position + 1 >= double(v.samples->size()); });
    // Clamped only after summing, since overlapping voices can exceed the range: 0.8 + 0.8 becomes
    // 1.
    for (int i = 0; i < frames; ++i) out[i] = std::clamp(out[i], -1.f, 1.f);
}

void AudioPlayer::Callback(void* self, Uint8* stream, int bytes) {
    // SDL passes the size in bytes; 2048 bytes are 512 mono frames.
    static_cast<AudioPlayer*>(self)->Mix(reinterpret_cast<float*>(stream),
                                         bytes / int(sizeof(float)));
}

}  // namespace engine::sdl
