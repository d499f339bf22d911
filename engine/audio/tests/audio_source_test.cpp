// Sources on the loopback mixer: what reaches the output (volumes, mutes, the listener),
// positions, pauses, pitch, natural ends, loops and streamed clips, read from rendered samples.
#include <gtest/gtest.h>

#include <limits>

#include "engine/audio/audio_device.h"
#include "engine/audio/audio_source.h"
#include "engine/testing/harness.h"
#include "engine/testing/tones.h"

namespace {

using Engine::AudioDevice;
using Engine::AudioListener;
using Engine::AudioSource;
using Engine::GameObject;
using Engine::Testing::MakeTone;
using Engine::Testing::Peak;
using Engine::Testing::SilentFrom;

// The tests drive sources by rendering a chosen length of sound on the loopback device, so time
// advances only as far as each test asks. They then check the captured samples (peaks, where
// silence begins) or the source's own position and state. The fixture opens the device and turns
// capture on before each test body. kRate is the output rate, used to turn captured frames into
// seconds; captured samples are interleaved stereo, two values per frame.
constexpr int kRate = 48000;

class AudioSourceTest : public ::testing::Test {
protected:
    // A failed ASSERT here makes GoogleTest skip the test body, so no test runs against a device
    // that did not open or is not the loopback one.
    void SetUp() override {
        ASSERT_TRUE(AudioDevice::Open({})) << harness.LogText();
        ASSERT_TRUE(AudioDevice::IsLoopback());
        AudioDevice::SetCapture(true);
    }

    // The source is only given its clip; playOnAwake stays false, so it is silent until the test
    // calls Play.
    AudioSource* Source(std::shared_ptr<Engine::AudioClip> clip, std::string_view name = "Source") {
        auto* s = GameObject::Create(name)->AddComponent<AudioSource>();
        s->SetClip(std::move(clip));
        return s;
    }
    // Renders `seconds` from a clean capture and returns its peak.
    float RenderPeak(double seconds) {
        // Without clearing, a louder passage rendered earlier would still decide the peak.
        AudioDevice::ClearCaptured();
        AudioDevice::RenderSeconds(seconds);
        return Peak(AudioDevice::Captured());
    }

    // GoogleTest builds a new fixture for each test, so each one gets its own harness.
    Engine::Testing::Harness harness;
};

TEST_F(AudioSourceTest, TheFrameClockRendersEachFramesUnscaledTime) {
    Engine::Time::SetTimeScale(0.f);
    harness.StepFrames(60);
    // 60 steps of 1/60 s at 48000 Hz make 48000 frames, or 96000 captured values, hence the
    // division by 2.
    EXPECT_NEAR(static_cast<double>(AudioDevice::Captured().size()) / 2, kRate, 1.0)
        << "one second of frames at 60 frames of 1/60 s, also at time scale 0";
}

TEST_F(AudioSourceTest, OutputScalesWithVolumeGroupAndListenerAndMuteSilences) {
    auto* source = Source(MakeTone({.seconds = 2.f}));
    source->Play();
    // Taken with every volume at 1. The cases compare against this peak, so they don't depend on
    // the absolute level at which the mixer renders a tone.
    const float reference = RenderPeak(0.1);
    ASSERT_GT(reference, 0.2f) << "a tone of amplitude 0.5 reaches the output";

    struct Case {
        const char* what;
        float volume, group, listener;
        bool mute;
        float expected;
    };
    auto group = std::make_shared<Engine::AudioMixerGroup>("Music");
    source->SetOutputAudioMixerGroup(group);
    // Each case sets all four controls, so nothing carries over from the one before. For example,
    // own volume 0.8 through a group at 0.5 expects 0.4 of the reference.
    for (const Case& c :
         {Case{"own volume", 0.5f, 1.f, 1.f, false, 0.5f}, Case{"group x own", 0.8f, 0.5f, 1.f, false, 0.4f},
          Case{"listener", 1.f, 1.f, 0.25f, false, 0.25f}, Case{"mute", 1.f, 1.f, 1.f, true, 0.f}}) {
        source->SetVolume(c.volume);
        group->SetVolume(c.group);
        AudioListener::SetVolume(c.listener);
        source->SetMute(c.mute);
        RenderPeak(0.05);  // the mixer eases gain changes in over a few milliseconds
        const float peak = RenderPeak(0.1);
        // The tolerance is a share of the reference, not of the expected value, which is 0 for the
        // mute case.
        EXPECT_NEAR(peak, reference * c.expected, reference * 0.01f) << c.what;
    }
}

TEST_F(AudioSourceTest, ListenerPauseHoldsAllButSourcesThatIgnoreIt) {
    auto* held = Source(MakeTone({.seconds = 2.f}), "Held");
    auto* free = Source(MakeTone({.seconds = 2.f}), "Free");
    free->SetIgnoreListenerPause(true);
    held->Play();
    free->Play();
    // Both tones start together and are equal, so their peaks add up; this is why one alone is
    // later expected at half.
    const float both = RenderPeak(0.1);

    AudioListener::SetPause(true);
    // Read after the pause and before rendering, so any movement during the pause would show.
    const std::size_t heldAt = held->timeSamples();
    const float onlyFree = RenderPeak(0.2);
    EXPECT_NEAR(onlyFree, both / 2, both * 0.02f) << "one of two equal tones sounds";
    EXPECT_EQ(held->timeSamples(), heldAt) << "the held source does not move on";
    EXPECT_TRUE(held->isPlaying()) << "a held source still counts as playing";
    // 0.1 s before the pause plus 0.2 s during it.
    EXPECT_NEAR(free->time(), 0.3f, 0.01f);

    // With the free source stopped, any sample other than 0 would have to come from the held one.
    free->Stop();
    EXPECT_EQ(RenderPeak(0.1), 0.f) << "nothing sounds while the listener is paused";
    AudioListener::SetPause(false);
    RenderPeak(0.1);
    // 0.1 s before the pause plus 0.1 s after it; the 0.3 s rendered in between must not count.
    EXPECT_NEAR(held->time(), 0.2f, 0.01f) << "the held source goes on where it stood";
}

TEST_F(AudioSourceTest, NaturalEndClearsPlayingAndRewindsAtEveryPitch) {
    // The expected ends are 0.5, 0.25 and 1 s, all within the 1.2 s rendered below.
    for (float pitch : {1.f, 2.f, 0.5f}) {
        auto* source = Source(MakeTone({.seconds = 0.5f}));
        source->SetPitch(pitch);
        source->Play();
        AudioDevice::ClearCaptured();
        AudioDevice::RenderSeconds(1.2);
        const double ended = static_cast<double>(SilentFrom(AudioDevice::Captured())) / kRate;
        EXPECT_NEAR(ended, 0.5 / pitch, 0.005) << "pitch " << pitch << " ends after 0.5 s / pitch";
        // No frame is stepped in this test, so the end has to be noticed during the render itself.
        EXPECT_FALSE(source->isPlaying()) << "pitch " << pitch;
        EXPECT_EQ(source->timeSamples(), 0u) << "rewound after the end, pitch " << pitch;
        // Removes the source at once so that the next pitch is measured with no other source
        // present.
        Engine::Object::DestroyImmediate(source->gameObject());
    }
}

TEST_F(AudioSourceTest, PauseResumeStopAndPositions) {
    auto* source = Source(MakeTone({.seconds = 1.f}));
    source->SetTime(0.25f);
    // 0.25 s * 48000 = 12000, kept although nothing has been played yet.
    EXPECT_EQ(source->timeSamples(), 12000u) << "a stopped source keeps where to start";
    source->Play();
    AudioDevice::RenderSeconds(0.25);
    // Start frame 12000 plus 0.25 s of playing, another 12000 frames.
    EXPECT_EQ(source->timeSamples(), 24000u);
    source->Pause();
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(RenderPeak(0.2), 0.f) << "a paused source is silent";
    // Still 24000 / 48000 = 0.5 s, although 0.2 s were rendered while paused.
    EXPECT_FLOAT_EQ(source->time(), 0.5f);
    source->UnPause();
    AudioDevice::RenderSeconds(0.1);
    EXPECT_NEAR(source->time(), 0.6f, 1e-4f);
    source->SetTimeSamples(3000);
    EXPECT_EQ(source->timeSamples(), 3000u) << "seeking a playing source";
    source->Stop();
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(source->timeSamples(), 0u);
    EXPECT_EQ(RenderPeak(0.1), 0.f);
}

TEST_F(AudioSourceTest, PitchZeroHoldsWithoutEnding) {
    auto* source = Source(MakeTone({.seconds = 0.2f}));
    source->Play();
    AudioDevice::RenderSeconds(0.1);
    source->SetPitch(0.f);
    // 0.5 s is longer than the whole clip, so a source that kept moving would have ended here.
    EXPECT_EQ(RenderPeak(0.5), 0.f);
    EXPECT_TRUE(source->isPlaying());
    EXPECT_NEAR(source->time(), 0.1f, 1e-3f);
    source->SetPitch(1.f);
    // 0.1 s of the clip is left, so 0.2 s takes it past the end.
    AudioDevice::RenderSeconds(0.2);
    EXPECT_FALSE(source->isPlaying()) << "ends once it moves again";
}

TEST_F(AudioSourceTest, LoopingSourceWrapsAndNeverEnds) {
    auto* source = Source(MakeTone({.seconds = 0.1f}));
    source->SetLoop(true);
    source->Play();
    AudioDevice::RenderSeconds(0.35);
    EXPECT_TRUE(source->isPlaying());
    // 0.35 s is three full passes of 0.1 s and 0.05 s into the fourth.
    EXPECT_NEAR(source->time(), 0.05f, 1e-3f);
}

TEST_F(AudioSourceTest, LongClipsStreamFromTheirFile) {
    const auto folder = Engine::Testing::TempDir() / "stream";
    // 11 s is just above the 10 s limit for streaming; the low rate keeps the file small, at 11 *
    // 8000 = 88000 frames.
    const auto file =
        Engine::Testing::WriteToneFile(folder, {.name = "Music", .seconds = 11.f, .frequency = 8000});
    auto clip = Engine::AudioClip::Load(file);
    ASSERT_NE(clip, nullptr) << harness.LogText();
    EXPECT_TRUE(clip->streamed());
    EXPECT_TRUE(clip->data().empty()) << "a streamed clip keeps no decoded frames";
    EXPECT_EQ(clip->samples(), 88000u);
    EXPECT_EQ(clip->name(), "Music");

    auto* source = Source(clip);
    source->Play();
    // Clearing right before the render makes the captured frames count from the start of the clip.
    AudioDevice::ClearCaptured();
    AudioDevice::RenderSeconds(11.5);
    const auto& out = AudioDevice::Captured();
    EXPECT_GT(Peak(out, 10 * kRate, static_cast<std::size_t>(10.9 * kRate)), 0.2f)
        << "sound to the end of the file";
    EXPECT_NEAR(static_cast<double>(SilentFrom(out)) / kRate, 11.0, 0.01);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(source->timeSamples(), 0u);

    // The source stopped at its natural end, so this sets where the next Play begins: 10.5 s plus
    // 0.25 s rendered gives 10.75 s.
    source->SetTime(10.5f);
    source->Play();
    AudioDevice::RenderSeconds(0.25);
    EXPECT_NEAR(source->time(), 10.75f, 0.01f) << "a seek into a stream";

    // Looping is switched on while playing, 0.25 s before the end. One more second leads to 11.75
    // s, which wraps to 0.75 s.
    source->SetLoop(true);
    AudioDevice::RenderSeconds(1.0);
    EXPECT_TRUE(source->isPlaying()) << "a looping stream reads on from the start";
    EXPECT_NEAR(source->time(), 0.75f, 0.01f);
}

TEST_F(AudioSourceTest, AStillWindowWakesForASoundsEndAndForEveryStreamRefill) {
    constexpr double kNever = std::numeric_limits<double>::infinity();
    auto* sound = Source(MakeTone({.seconds = 0.5f}));
    auto* music = Source(Engine::AudioClip::Load(Engine::Testing::WriteToneFile(
        Engine::Testing::TempDir() / "due", {.name = "Music", .seconds = 11.f, .frequency = 8000})));
    ASSERT_TRUE(music->clip() && music->clip()->streamed());
    EXPECT_EQ(AudioSource::SecondsUntilDue(), kNever) << "nothing plays";
    sound->SetPitch(2);
    sound->Play();
    // Nothing has been rendered since Play, so the whole clip remains: 0.5 s / 2 = 0.25 s.
    EXPECT_NEAR(AudioSource::SecondsUntilDue(), 0.25, 1e-3) << "the natural end of 0.5 s at pitch 2";
    // Looping also takes this sound out of the later checks, so the final due time comes from the
    // music alone.
    sound->SetLoop(true);
    EXPECT_EQ(AudioSource::SecondsUntilDue(), kNever) << "a loop never ends";
    // The pause comes before Play, which covers a stream that is started while already held.
    AudioListener::SetPause(true);
    music->Play();
    EXPECT_EQ(AudioSource::SecondsUntilDue(), kNever) << "held by the listener pause";
    AudioListener::SetPause(false);
    EXPECT_EQ(AudioSource::SecondsUntilDue(), AudioSource::kStreamServiceSeconds)
        << "a playing stream is refilled at least this often";
    // 8192 frames at 48000 Hz last about 0.171 s, against a service interval of 0.1 s.
    EXPECT_LT(AudioSource::kStreamServiceSeconds, 8192.0 / 48000)
        << "more often than one queued chunk lasts, so the queue never runs dry";
}

TEST_F(AudioSourceTest, RecordingWritesTheRenderedSoundAsWav) {
    const auto file = Engine::Testing::TempDir() / "recorded.wav";
    // Recording starts before Play, so the file holds the tone from its first frame.
    ASSERT_TRUE(AudioDevice::StartRecording(file));
    Source(MakeTone({.seconds = 0.2f}))->Play();
    AudioDevice::RenderSeconds(0.5);
    // The recording is stopped before the file is loaded back.
    ASSERT_TRUE(AudioDevice::StopRecording());
    auto back = Engine::AudioClip::Load(file);
    ASSERT_NE(back, nullptr) << harness.LogText();
    EXPECT_EQ(back->frequency(), kRate);
    EXPECT_EQ(back->channels(), 2);
    // 0.5 s * 48000 = 24000 frames: the 0.2 s tone and the silence after it are both recorded.
    EXPECT_EQ(back->samples(), 24000u);
    // At 0.5 s the clip is short enough to be decoded whole, so data() holds its samples.
    EXPECT_GT(Peak(back->data()), 0.2f);
}

}  // namespace
