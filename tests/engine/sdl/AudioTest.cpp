// The synthesized sounds and their player.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "RenderFixture.hpp"
#include "engine/Media.hpp"
#include "engine/sdl/AudioPlayer.hpp"
#include "game/art/GameArt.hpp"
#include "game/art/SoundSynth.hpp"

namespace engine::sdl {
namespace {

TEST(SoundSynthTest, EveryClipIsAShortAudibleSound) {
    constexpr int rate = AudioPlayer::kSampleRate;
    // Both lists of clip names go through the same checks, so a name added to either is covered
    // without a change here.
    std::vector<std::string_view> ids(quartet::art::kClipIds.begin(), quartet::art::kClipIds.end());
    ids.insert(ids.end(), quartet::art::kObjectClipIds.begin(), quartet::art::kObjectClipIds.end());
    for (std::string_view id : ids) {
        const std::vector<float> s = quartet::art::SynthesizeClip(id, rate);
        ASSERT_FALSE(s.empty()) << id;
        // A clip has one float per sample, so two and a half seconds is 2.5 times the rate.
        EXPECT_LE(s.size(), std::size_t(rate * 2.5)) << id << " is short";
        float peak = 0;
        for (float v : s) peak = std::max(peak, std::fabs(v));
        EXPECT_GT(peak, 0.5f) << id << " is audible";
        EXPECT_LE(peak, 1.f) << id << " does not clip";
        // A waveform cut off away from zero jumps when playback stops, and that jump is heard as a
        // click.
        EXPECT_LT(std::fabs(s.back()), 0.01f) << id << " ends without a click";
    }
    // An unknown name gives an empty clip and not an error.
    EXPECT_TRUE(quartet::art::SynthesizeClip("no-such-sound", rate).empty());
}

TEST(AudioPlayerTest, UnknownClipsAreNotStartedAndSilentPlayersQueueNothing) {
    AudioPlayer player(quartet::art::GameArt(), AudioPlayer::Output::Silent);
    EXPECT_FALSE(player.audible());
    player.Play("move", 1, 1);
    player.Play("nothing", 1, 1);
    // A silent player still counts the known clip as started, which lets tests see that a sound
    // was asked for, but it keeps no voice for it.
    EXPECT_EQ(player.started(), 1);
    EXPECT_EQ(player.playing(), 0u);
}

// Mixes until every voice has ended and returns the samples produced.
std::vector<float> MixAll(AudioPlayer& p) {
    // Samples come in whole blocks of 256, so the result is rounded up past the end of the last
    // voice. The limit of a million samples ends the loop if a voice never finishes.
    std::vector<float> all, block(256);
    while (p.playing() > 0 && all.size() < 1'000'000) {
        p.Mix(block.data(), int(block.size()));
        all.insert(all.end(), block.begin(), block.end());
    }
    return all;
}

float Peak(const std::vector<float>& s) {
    float peak = 0;
    for (float v : s) peak = std::max(peak, std::fabs(v));
    return peak;
}

TEST(AudioPlayerTest, PitchSetsTheSpeedAndVolumeTheLoudness) {
    // With manual output the test draws the samples itself through Mix, so nothing depends on a
    // sound device or on real time.
    AudioPlayer player(quartet::art::GameArt(), AudioPlayer::Output::Manual);
    const auto length = double(player.ClipLength("catch"));
    struct Case {
        float pitch, volume;
        double expectedLength;
        float expectedPeak;
    };
    // Pitch 2 reads the clip twice as fast and halves its length, and pitch 0.5 doubles it. Volume
    // scales the peak alone, from 0.8 at full to 0.4 at half.
    for (const Case& c : {Case{1, 1, length, 0.8f}, Case{2, 1, length / 2, 0.8f},
                          Case{0.5f, 0.5f, length * 2, 0.4f}}) {
        player.Play("catch", c.pitch, c.volume);
        const auto mixed = MixAll(player);
        // The tolerance allows for one block of padding at the end and one sample of rounding.
        EXPECT_NEAR(double(mixed.size()), c.expectedLength, 256 + 1) << c.pitch;
        EXPECT_NEAR(Peak(mixed), c.expectedPeak, 0.05f) << c.volume;
    }
}

TEST(AudioPlayerTest, OverlappingClipsMixWithoutClippingAndVoicesAreCapped) {
    AudioPlayer player(quartet::art::GameArt(), AudioPlayer::Output::Manual);
    // More plays than there are voices: the surplus must not raise the count. The same loud clip
    // started many times at once would add up far beyond 1, so the mix has to be limited.
    for (int i = 0; i < 40; ++i) player.Play("applause", 1, 1);
    EXPECT_EQ(player.playing(), AudioPlayer::kMaxVoices);
    EXPECT_LE(Peak(MixAll(player)), 1.f);
}

TEST(AudioPlayerTest, AnAudioSourceReachesThePlayerThroughTheRuntime) {
    // The fixture is a test class and cannot be created without a TestBody. The empty one makes it
    // usable as a plain local object.
    struct Fixture : testing::RenderFixture {
        void TestBody() override {}
    } f;
    Object& o = f.runtime.CreateObject("sound");
    auto& source = o.AddComponent<AudioSource>("dice");
    source.pitch = 1.5f;
    source.Play();
    source.Play();
    // Playing again before the first sound has ended starts a second one and does not merge the
    // two.
    EXPECT_EQ(f.frontEnd.audio().started(), 2);
    EXPECT_FALSE(f.frontEnd.audio().audible()) << "a headless front end stays silent";
}

}  // namespace
}  // namespace engine::sdl
