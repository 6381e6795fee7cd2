/*
 * Builds the game's short sounds as sample vectors. SynthesizeClip passes the id to Make, which
 * layers tones and noise into a Clip and takes the finished samples with Done. Layers add up, so
 * their gains matter only relative to each other until Done scales the peak. Every Clip starts its
 * noise from the same seed, so an id and rate give the same samples on each call.
 */
#include "game/art/SoundSynth.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>

namespace quartet::art {
namespace {

constexpr double kTau = 6.283185307179586;

// A small clip builder: layers are added sample by sample over their own time span.
class Clip {
  public:
    Clip(int rate, double seconds) : rate_(rate), samples_(std::size_t(rate * seconds), 0.f) {}

    /// Adds `voice(t, local)` from `start` for `length` seconds.
    void Add(double start, double length, const std::function<double(double)>& voice) {
        const auto from = std::size_t(start * rate_);
        // A layer is cut at the clip's end, and one that starts beyond it adds nothing. The voice
        // gets time counted from the layer's own start.
        const auto to = std::min(samples_.size(), std::size_t((start + length) * rate_));
        for (std::size_t i = from; i < to; ++i)
            samples_[i] += float(voice(double(i - from) / rate_));
    }
    /// A tone gliding from f0 to f1 with an exponential fade, plus an overtone for body.
    void Tone(double start, double length, double f0, double f1, double gain, double decay,
              double overtone = 0.3) {
        double phase = 0;
        // The phase is summed sample by sample, so the pitch glides without jumps; the voice must
        // therefore be called in sample order. "move" glides from 620 to 380 Hz and passes 500 Hz
        // halfway.
        Add(start, length, [=, this](double t) mutable {
            const double f = f0 + (f1 - f0) * (t / length);
            phase += kTau * f / rate_;
            // The rise over the first 2.5 ms (1/400 s) avoids a click at the start.
            const double env = std::exp(-decay * t) * std::min(1.0, t * 400);
            return gain * env * (std::sin(phase) + overtone * std::sin(2 * phase));
        });
    }
    /// Noise through a one-pole low-pass; `brightness` 0..1.
    void Noise(double start, double length, double gain, double decay, double brightness) {
        double low = 0;
        Add(start, length, [=, this](double t) mutable {
            const double white = Random() * 2 - 1;
            // A brightness of 1 lets the white noise through unchanged; smaller values follow it
            // more slowly and sound duller.
            low += brightness * (white - low);
            const double env = std::exp(-decay * t) * std::min(1.0, t * 800);
            return gain * env * low;
        });
    }
    double Random() {
        // The unsigned overflow is intended: it wraps modulo 2^64. Each draw moves the seed on, so
        // reordering calls changes the sound.
        seed_ = seed_ * 6364136223846793005ull + 1442695040888963407ull;
        // The top 53 bits fit a double exactly, which gives 0 up to but not including 1.
        return double(seed_ >> 11) / double(1ull << 53);
    }
    /// The samples scaled so the loudest is at 0.8.
    std::vector<float> Done() {
        float peak = 0;
        for (float s : samples_) peak = std::max(peak, std::fabs(s));
        // A silent clip skips the scaling, which would divide by zero.
        if (peak > 0)
            for (float& s : samples_) s *= 0.8f / peak;
        // The last 5 ms fade to zero so that the clip does not end in a click: at 44100 Hz that is
        // 220 samples, the final one multiplied by 0.
        const std::size_t fade = std::min<std::size_t>(samples_.size(), std::size_t(rate_ / 200));
        for (std::size_t i = 0; i < fade; ++i)
            samples_[samples_.size() - 1 - i] *= float(i) / float(fade);
        // The samples are moved out, so Done must be the last call on a clip.
        return std::move(samples_);
    }

  private:
    int rate_;
    std::vector<float> samples_;
    std::uint64_t seed_ = 0x9E3779B97F4A7C15ull;
};

std::vector<float> Make(std::string_view id, int r) {
    if (id == "dice") {
        Clip c(r, 0.45);
        for (int i = 0; i < 7; ++i) {
            // Seven hits about 55 ms apart, each up to 20 ms late and weaker than the last: the
            // fourth falls between 0.185 and 0.205 s with a noise gain of 0.7.
            const double at = 0.02 + i * 0.055 + c.Random() * 0.02;
            c.Noise(at, 0.05, 1.0 - i * 0.1, 60, 0.5);
            c.Tone(at, 0.04, 1800 + c.Random() * 900, 1500, 0.25, 90, 0);
        }
        return c.Done();
    }
    if (id == "move") {
        Clip c(r, 0.12);
        c.Tone(0, 0.12, 620, 380, 1, 38);
        c.Noise(0, 0.02, 0.3, 200, 0.6);
        return c.Done();
    }
    if (id == "catch") {
        Clip c(r, 0.42);
        c.Tone(0, 0.4, 760, 140, 1, 7, 0.6);
        c.Noise(0, 0.1, 0.5, 35, 0.3);
        return c.Done();
    }
    if (id == "return") {
        Clip c(r, 0.3);
        c.Tone(0, 0.3, 320, 940, 1, 8);
        return c.Done();
    }
    if (id == "notif") {
        Clip c(r, 0.55);
        c.Tone(0, 0.5, 880, 880, 0.8, 7, 0.15);
        c.Tone(0.12, 0.43, 1320, 1320, 0.7, 7, 0.15);
        return c.Done();
    }
    if (id == "entry") {
        Clip c(r, 0.65);
        const double notes[] = {523.25, 659.25, 783.99, 1046.5};
        // Each note starts 0.09 s after the one before and is shortened to end with the clip: the
        // fourth starts at 0.27 s and lasts 0.38 s.
        for (int i = 0; i < 4; ++i) c.Tone(i * 0.09, 0.65 - i * 0.09, notes[i], notes[i], 0.7, 6);
        return c.Done();
    }
    if (id == "pass") {
        Clip c(r, 0.3);
        // Half a sine wave swells the noise from silence to its loudest at 0.15 s and back.
        // Capturing c by reference works because Add calls the voice before it returns.
        c.Add(0, 0.3, [&c](double t) { return std::sin(3.14159 * t / 0.3) * (c.Random() - 0.5); });
        return c.Done();
    }
    if (id == "transfer") {
        Clip c(r, 0.7);
        const double notes[] = {659.25, 880, 1174.7, 1568};
        for (int i = 0; i < 4; ++i) c.Tone(i * 0.06, 0.5, notes[i], notes[i] * 1.01, 0.6, 9, 0.1);
        c.Noise(0, 0.6, 0.15, 5, 0.9);
        return c.Done();
    }
    if (id == "spacecraft") {
        Clip c(r, 1.4);
        double phase = 0;
        c.Add(0, 1.4, [&phase, r](double t) {
            // The pitch climbs quadratically from 180 to 1080 Hz, with 405 Hz at half time, and
            // wavers by 12 Hz seven times a second.
            const double f = 180 + 900 * (t / 1.4) * (t / 1.4) + 12 * std::sin(kTau * 7 * t);
            phase += kTau * f / r;
            // Fades in over a third of a second and out over the last quarter.
            const double env = std::min(1.0, t * 3) * std::min(1.0, (1.4 - t) * 4);
            return env * (std::sin(phase) + 0.4 * std::sin(3 * phase));
        });
        c.Noise(0, 1.4, 0.35, 0.5, 0.2);
        return c.Done();
    }
    if (id == "applause") {
        Clip c(r, 2.2);
        for (int i = 0; i < 140; ++i) {
            const double at = c.Random() * 1.9;
            // Claps thin out in loudness: one at 1.1 s gets half the weight. The latest ends by
            // 1.95 s, inside the clip.
            c.Noise(at, 0.05, (1 - at / 2.2) * (0.4 + c.Random() * 0.6), 70, 0.7);
        }
        return c.Done();
    }
    if (id == "slide") {
        Clip c(r, 0.25);
        c.Tone(0, 0.25, 980, 420, 0.8, 9, 0.1);
        c.Noise(0, 0.22, 0.4, 10, 0.35);
        return c.Done();
    }
    if (id == "key" || id == "key2") {
        Clip c(r, 0.05);
        // "key" falls to 1900 Hz and "key2" rises to it, which tells the two apart.
        c.Tone(0, 0.05, id == "key" ? 2400 : 1500, 1900, 0.8, 120, 0);
        c.Noise(0, 0.02, 0.6, 250, 0.8);
        return c.Done();
    }
    if (id == "trap") {
        // A cage falling shut: a metallic clank, a rattle, and a smaller clank as it settles.
        Clip c(r, 0.5);
        c.Tone(0, 0.3, 1250, 900, 0.7, 16, 0.8);
        c.Tone(0, 0.22, 1870, 1800, 0.35, 22, 0.2);
        c.Noise(0, 0.12, 0.6, 40, 0.7);
        c.Tone(0.2, 0.3, 1100, 950, 0.4, 20, 0.8);
        c.Noise(0.2, 0.08, 0.3, 50, 0.7);
        return c.Done();
    }
    if (id == "stop") {
        Clip c(r, 0.36);
        c.Tone(0, 0.14, 520, 500, 0.9, 18);
        c.Tone(0.15, 0.21, 330, 300, 1, 12);
        return c.Done();
    }
    // An id listed in the header without a branch here yields no samples.
    return {};
}

}  // namespace

std::vector<float> SynthesizeClip(std::string_view id, int sampleRate) {
    return Make(id, sampleRate);
}

}  // namespace quartet::art
