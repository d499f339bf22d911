// The groups, requests, streams and handles on the framework's test boot, heard through the
// loopback mixer: volumes and mutes, the listener pause, ends and pitch, group fades, the block
// during a scene change, sequences with pauses, duplicates, solo groups, time left, endless
// repeats, preferences and groups that are not configured.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "audio/controller/audio_controller.h"
#include "engine/audio/audio_device.h"
#include "engine/core/prefs.h"
#include "engine/core/time.h"
#include "engine/testing/tones.h"
#include "framework/ads/ads_interop.h"
#include "framework/localization/localization_manager.h"
#include "framework/scenes/scene_loader.h"
#include "framework/testing/test_boot.h"
#include "framework/testing/tone_storage.h"
#include "framework/utility/pause_manager.h"

namespace {

using Engine::AudioDevice;
using Engine::Testing::MakeTone;
using Engine::Testing::Peak;
using Kormo::Audio::AudioControllerBase;
using Kormo::Audio::Clip;
using Kormo::Audio::PlayingSound;
using Kormo::Localization::LocalizationStorage;

// Turns seconds into indices of the captured output in the pause test, so 0.25 s is index 12000.
// The windows there hold as long as the device opened with default settings renders at this rate.
constexpr int kRate = 48000;

using Kormo::Testing::ToneStorage;

// Gives each test its own boot, an open device with capture on, a storage of named tones and a
// measured reference peak. Tests step the harness and then judge what was captured, so loudness is
// checked on the mixed output as well as on the handles' own values.
class AudioControllerTest : public ::testing::Test {
protected:
    AudioControllerTest() : boot({.afterFirstScene = false}) {}

    void SetUp() override {
        // A fatal failure here ends SetUp and keeps the test body from running, so nothing is
        // measured on a device that did not open.
        ASSERT_TRUE(AudioDevice::Open({}));
        AudioDevice::SetCapture(true);
        auto storage = std::make_unique<ToneStorage>();
        // The sequence and duplicate tests count on the 0.3 s length: a changed length shifts
        // their listening windows and end times.
        for (const char* name : {"A", "B"}) storage->Add(MakeTone({.name = name, .seconds = 0.3f}));
        storage->Add(MakeTone({.name = "Long", .seconds = 4.f}));
        // The storage is moved away here, so every tone has to be added before this line.
        Kormo::LocalizationManager::Initialize(std::move(storage), ::Languages::Language::English);
        // Measured after the device is open and before the capture is cleared, so the reference
        // tone does not show up in a test's own peaks.
        reference = ReferencePeak();
        AudioDevice::ClearCaptured();
    }

    // The peak of a tone of amplitude 0.5 on a plain source at volume 1.
    float ReferencePeak() {
        // A bare source bypasses the groups, so no multiplier applies. Expected peaks can then be
        // written as fractions of this one, whatever gain the output itself has.
        auto* source = Engine::GameObject::Create("Reference")->AddComponent<Engine::AudioSource>();
        source->SetClip(MakeTone({.seconds = 0.5f}));
        source->Play();
        AudioDevice::ClearCaptured();
        // Less than the 0.5 s of the clip, so the tone sounds through the whole render.
        AudioDevice::RenderSeconds(0.2);
        // Destroyed at once so that it cannot go on sounding under the test; the captured samples
        // are read afterwards.
        Engine::Object::DestroyImmediate(source->gameObject());
        return Peak(AudioDevice::Captured());
    }
    // Advances the game by `seconds` and gives the loudest sample of that stretch alone, as the
    // earlier capture is dropped first. Some tests ignore the result and call it just to let time
    // pass.
    float PeakOver(double seconds) {
        AudioDevice::ClearCaptured();
        boot.harness().StepSeconds(seconds);
        return Peak(AudioDevice::Captured());
    }
    // Many tones share the default name. That does not join them, because a request allows
    // duplicates unless told otherwise.
    static Clip Tone(float seconds, std::string name = "Tone") {
        return MakeTone({.name = std::move(name), .seconds = seconds});
    }

    Kormo::Testing::TestBoot boot;
    float reference = 0;
};

// Checks that the three factors multiply. For group 0 with both volumes at 0.5 the peak is 0.8 x
// 0.5 x 0.5 = 0.2 of the reference; for group 2 at 0.5 it is 0.3 x 0.5 x 1 = 0.15.
TEST_F(AudioControllerTest, EffectiveVolumeIsGroupTimesMultiplierTimesStream) {
    // With a reference near 0 the tolerance below would shrink to nothing and silence would match
    // silence, so a clearly audible reference is required first.
    ASSERT_GT(reference, 0.2f);
    struct Case {
        int group;
        float groupVolume, streamVolume, expected;
    };
    // Default groups: FX x0.8, VOICE x1.0, MUSIC x0.3.
    for (const Case c : {Case{0, 1.f, 1.f, 0.8f}, Case{0, 0.5f, 0.5f, 0.2f}, Case{1, 1.f, 0.7f, 0.7f},
                         Case{2, 0.5f, 1.f, 0.15f}}) {
        AudioControllerBase::GetGroup(c.group)->SetVolume(c.groupVolume);
        auto handle = AudioControllerBase::Play({Tone(2.f)}).Group(c.group).Volume(c.streamVolume).Start();
        ASSERT_TRUE(handle->IsPlaying());
        const float peak = PeakOver(0.2);
        // The tolerance is 1% of the expected peak, so the quiet cases are judged as strictly as
        // the loud ones.
        EXPECT_NEAR(peak, reference * c.expected, reference * c.expected * 0.01f)
            << "group " << c.group << " at " << c.groupVolume << ", stream at " << c.streamVolume;
        // Stopping the sound and restoring the volume keeps one case out of the next; group 0 is
        // used twice in a row.
        handle->Stop();
        AudioControllerBase::GetGroup(c.group)->SetVolume(1.f);
    }
}

// Walks through the combinations of the two mutes: either one is enough for silence, and sound
// returns when both are off.
TEST_F(AudioControllerTest, GroupAndStreamMutesGiveSilence) {
    auto* fx = AudioControllerBase::GetGroup(0);
    auto handle = AudioControllerBase::Play({Tone(3.f)}).Start();
    EXPECT_GT(PeakOver(0.1), 0.1f);
    fx->Mute(true);
    // The unmeasured 0.05 s lets the mute reach the output. The next window demands a peak of
    // exactly 0, so any remainder of the tone would fail it.
    PeakOver(0.05);
    EXPECT_EQ(PeakOver(0.1), 0.f) << "group mute";
    handle->Mute(false);
    EXPECT_EQ(PeakOver(0.1), 0.f) << "a stream's own unmute does not beat the group mute";
    fx->Mute(false);
    handle->Mute(true);
    PeakOver(0.05);
    EXPECT_EQ(PeakOver(0.1), 0.f) << "stream mute";
    handle->Mute(false);
    PeakOver(0.05);
    EXPECT_GT(PeakOver(0.1), 0.1f);
    // Started before the group is muted, while the next sound starts after it, so the final
    // silence covers both orders.
    auto later = AudioControllerBase::Play({Tone(1.f)}).Start();
    fx->Mute(true);
    // Mute() on a handle reports the stream's own flag, which stays false although the group makes
    // the sound inaudible.
    EXPECT_TRUE(AudioControllerBase::Play({Tone(1.f)}).Start()->Mute() == false)
        << "a new sound is not muted by itself";
    PeakOver(0.05);
    EXPECT_EQ(PeakOver(0.1), 0.f) << "a sound started in a muted group is silent";
}

// Two equal tones start together in one group, so their peaks add up. When the pause holds one of
// them, half the peak remains, which tells how many are heard without looking at the sources.
TEST_F(AudioControllerTest, GamePauseHaltsAllButIgnorePauseSounds) {
    auto held = AudioControllerBase::Play({Tone(3.f)}).Group(1).Start();
    auto free = AudioControllerBase::Play({Tone(3.f)}).Group(1).IgnorePause(true).Start();
    const float both = PeakOver(0.2);
    Kormo::PauseManager::SetPause(true);
    EXPECT_TRUE(AudioControllerBase::IsPaused()) << "the pause manager pauses the listener";
    // Read after the pause has taken effect, so the position must be exactly the same after the
    // next half second.
    const float heldAt = held->Time();
    const float one = PeakOver(0.5);
    EXPECT_NEAR(one, both / 2, both * 0.02f) << "only the ignore-pause sound is heard";
    EXPECT_FLOAT_EQ(held->Time(), heldAt);
    // 0.5 s has been stepped; asking for 0.4 s of progress leaves 0.1 s of slack for frame and
    // mixer steps.
    EXPECT_GT(free->Time(), heldAt + 0.4f) << "goes on in real time while the game is paused";
    Kormo::PauseManager::SetPause(false);
    EXPECT_FALSE(AudioControllerBase::IsPaused());
    PeakOver(0.1);
    EXPECT_GT(held->Time(), heldAt);
}

TEST_F(AudioControllerTest, PitchTwoEndsInHalfTheTimeAndTheEndRewindsAndEmptiesTheHandle) {
    for (float pitch : {1.f, 2.f}) {
        // Starts at -1 so that a completion callback that never runs fails the time comparison.
        double completedAt = -1;
        bool stopped = false;
        const double start = Engine::Time::unscaledTime();
        auto handle = AudioControllerBase::Play({Tone(1.f)})
                          .Pitch(pitch)
                          .OnStop([&] { stopped = true; })
                          .OnComplete([&] { completedAt = Engine::Time::unscaledTime() - start; })
                          .Start();
        // The source is fetched while the handle is live, because an ended handle is empty and
        // could no longer give it for the checks on rewinding.
        Engine::AudioSource* source = nullptr;
        ASSERT_TRUE(handle->TryGetSource(source));
        boot.harness().StepSeconds(1.3);
        // A 1 s tone ends after 1 s at pitch 1 and after 0.5 s at pitch 2. The margin is three
        // frames at 60 per second, 0.05 s.
        EXPECT_NEAR(completedAt, 1.0 / pitch, 3.0 / 60) << "pitch " << pitch;
        EXPECT_TRUE(stopped) << "stop listeners run at completion too";
        EXPECT_FALSE(handle->IsPlaying());
        EXPECT_FLOAT_EQ(handle->TimeLeft(), 0.1f) << "an empty handle";
        EXPECT_FALSE(source->isPlaying());
        EXPECT_EQ(source->timeSamples(), 0u) << "rewound at the natural end";
    }
}

TEST_F(AudioControllerTest, GroupFadeStepsEveryFifthOfASecondOfRealTimeAlsoWhilePaused) {
    auto* voice = AudioControllerBase::GetGroup(1);
    std::vector<float> told;
    voice->OnGroupVolumeChanged() +=
        Kormo::Audio::AudioStreamContainer::VolumeCallback([&](float v) { told.push_back(v); });
    auto handle = AudioControllerBase::Play({Tone(3.f)}).Group(1).Start();
    Kormo::PauseManager::SetPause(true);
    // With its sound stopped and the game paused, the group still has to fade, so the fade depends
    // neither on a playing stream nor on game time.
    handle->Stop();
    // From 1 to 0 in 1 s makes five steps of 0.2: 0.8 during this call, then 0.6, 0.4, 0.2 and 0.
    // The target is therefore reached after 0.8 s.
    voice->SetVolume(0.f, 1.f);
    EXPECT_FLOAT_EQ(voice->Volume(), 0.8f) << "the first step runs at once";
    for (float expected : {0.6f, 0.4f, 0.2f, 0.f}) {
        boot.harness().StepSeconds(0.2);
        EXPECT_NEAR(voice->Volume(), expected, 1e-5f) << "after another 0.2 s of real time";
    }
    // One call for the immediate step and four for those in the loop.
    EXPECT_EQ(told.size(), 5u) << "told at each step";
    Kormo::PauseManager::SetPause(false);
}

TEST_F(AudioControllerTest, ScreenObscuredStopsEffectsKeepsMusicAndBlocksUntilHalfProgress) {
    using SceneLoader = Kormo::SceneManagement::SceneLoaderBase;
    auto effect = AudioControllerBase::Play({Tone(5.f, "Effect")}).Start();
    auto music = AudioControllerBase::PlayMusic(Tone(5.f, "Music"));
    ASSERT_TRUE(music->IsPlaying());
    // Looked at while the transition hides the screen (after the front end has heard it).
    struct Seen {
        // Each flag starts at the opposite of what is expected, so a look that was cut short or
        // did not run cannot pass.
        bool obscured = false, loading = false, effectPlaying = true, musicPlaying = false;
        bool refused = false, refusedBeforeHalf = false, allowedPastHalf = false;
    } seen;
    bool stoppedLater = false;
    // Kept in a variable because the same action is needed again to unsubscribe it.
    const Engine::Action look([&] {
        seen.obscured = true;
        seen.loading = SceneLoader::IsLoadingLevel();
        seen.effectPlaying = effect->IsPlaying();
        seen.musicPlaying = music->IsPlaying();
        auto refused = AudioControllerBase::Play({Tone(1.f)}).OnStop([&] { stoppedLater = true; }).Start();
        seen.refused = refused == PlayingSound::Empty();
        SceneLoader::ReportProgress(0.4f);
        seen.refusedBeforeHalf = !AudioControllerBase::IsValidPlay();
        SceneLoader::ReportProgress(0.51f);
        seen.allowedPastHalf = AudioControllerBase::IsValidPlay();
        // Sets the reported progress back so that the two trial values do not carry over into the
        // rest of the transition.
        SceneLoader::ReportProgress(0.f);
    });
    SceneLoader::OnScreenObscured() += look;
    ASSERT_TRUE(SceneLoader::SimulateTransition(Engine::Action([] {}), {}, 0.5f));
    // The bound of 300 frames turns a transition that never hides the screen into a failed
    // assertion instead of an endless loop.
    for (int i = 0; i < 300 && !seen.obscured; ++i) boot.harness().StepFrames(1);
    // Removed before the assertions, which may return early: the action refers to local variables
    // and must not outlive them.
    SceneLoader::OnScreenObscured() -= look;
    ASSERT_TRUE(seen.obscured);
    ASSERT_TRUE(seen.loading) << "a transition runs";
    EXPECT_FALSE(seen.effectPlaying) << "effects stop when the screen is obscured";
    EXPECT_TRUE(seen.musicPlaying) << "music plays through";
    EXPECT_TRUE(seen.refused) << "new sounds are refused while the screen is obscured";
    EXPECT_TRUE(seen.refusedBeforeHalf);
    EXPECT_TRUE(seen.allowedPastHalf) << "allowed once load progress passes one half";
    EXPECT_NEAR(PeakOver(0.1), reference * 0.3f, reference * 0.01f) << "music alone is heard";
    // The refused sound's stop callback is delayed by 1 s, so this step alone is long enough for
    // it.
    boot.harness().StepSeconds(1.1);
    EXPECT_TRUE(stoppedLater) << "a refused sound's stop callback runs after 1 s";
    EXPECT_TRUE(AudioControllerBase::IsValidPlay()) << "no transition, no block";
}

// A sounds from 0 to 0.3 s, the pause lasts until 0.8 s and B ends at 1.1 s. The windows keep
// clear of these edges, since clips change on frame steps and may start slightly late.
TEST_F(AudioControllerTest, PauseItemDelaysTheSecondClipOfASequence) {
    bool done = false;
    auto handle = AudioControllerBase::Play(std::vector<std::string>{"A", "||0.5", "B"})
                      .Group(1)
                      .OnComplete([&] { done = true; })
                      .Start();
    ASSERT_TRUE(handle->IsSequence());
    // Cleared right after the start, so index 0 of the capture is the beginning of A.
    AudioDevice::ClearCaptured();
    boot.harness().StepSeconds(1.5);
    const auto& out = AudioDevice::Captured();
    const auto at = [](double s) { return static_cast<std::size_t>(s * kRate); };
    EXPECT_GT(Peak(out, at(0.05), at(0.25)), 0.2f) << "A at once";
    EXPECT_EQ(Peak(out, at(0.36), at(0.78)), 0.f) << "0.5 s of silence after A";
    EXPECT_GT(Peak(out, at(0.88), at(1.05)), 0.2f) << "then B";
    EXPECT_EQ(Peak(out, at(1.2)), 0.f);
    EXPECT_TRUE(done);
}

// The request is inspected without being started. Intervals hold one entry more than the clips: 0
// before A, 0.5 + 0.25 = 0.75 between A and B, and 1 after B. The unknown name adds neither a clip
// nor a pause.
TEST_F(AudioControllerTest, NameListsParsePausesAndSkipUnknownNames) {
    auto request =
        AudioControllerBase::Play(std::vector<std::string>{"A", "||0.5", "||0.25", "nope", "B", "||1"});
    ASSERT_EQ(request.audio_clips.size(), 2u);
    EXPECT_EQ(request.intervals, (std::vector<float>{0.f, 0.75f, 1.f}));
    // Emptied so that a message about the unknown name above cannot satisfy the check below.
    boot.harness().ClearLog();
    auto none = AudioControllerBase::Play(std::vector<std::string>{"x", "y"});
    EXPECT_TRUE(none.audio_clips.empty());
    EXPECT_TRUE(boot.harness().LogContains(Engine::LogLevel::Error,
                                           "No sound was found for a queue! Sound Names: x"));
}

TEST_F(AudioControllerTest, DuplicatesAreJoinedWhenRefusedAndPlayTwiceWhenAllowed) {
    int completions = 0;
    auto first = AudioControllerBase::PlayVoice("A");
    // The lower-case name also checks that clip names are matched without regard to case.
    auto second = AudioControllerBase::Play(std::vector<std::string>{"a"})
                      .Group(1)
                      .AllowDuplicate(false)
                      .OnComplete([&] { ++completions; })
                      .Start();
    // Same compares the streams behind the handles, so two separate handle objects on one stream
    // count as equal.
    EXPECT_TRUE(PlayingSound::Same(first.get(), second.get())) << "joined the running sound";
    EXPECT_EQ(AudioControllerBase::GetGroup(1)->GetAllPlaying().size(), 1u);
    auto third = AudioControllerBase::Play(std::vector<std::string>{"A"}).Group(1).Start();
    EXPECT_FALSE(PlayingSound::Same(first.get(), third.get())) << "duplicates allowed by default";
    EXPECT_EQ(AudioControllerBase::GetGroup(1)->GetAllPlaying().size(), 2u);
    // Longer than the 0.3 s of the clip, so both the joined sound and its duplicate have ended.
    boot.harness().StepSeconds(0.5);
    EXPECT_EQ(completions, 1) << "the joining caller hears the end of the running sound";
    EXPECT_TRUE(PlayingSound::Same(first.get(), nullptr)) << "an ended handle equals a missing one";
}

TEST_F(AudioControllerTest, SoloGroupStopsThePreviousSoundUnlessItHasCompletionListeners) {
    auto first = AudioControllerBase::PlayMusic(Tone(3.f, "One"));
    auto second = AudioControllerBase::PlayMusic(Tone(3.f, "Two"));
    EXPECT_FALSE(first->IsPlaying());
    // This listener is what protects the second sound: the first had none and was stopped by its
    // successor.
    second->OnComplete([] {});
    boot.harness().ClearLog();
    auto third = AudioControllerBase::PlayMusic(Tone(3.f, "Three"));
    EXPECT_TRUE(second->IsPlaying());
    EXPECT_TRUE(boot.harness().LogContains(
        Engine::LogLevel::Error,
        "[MUSIC] Sound Two cannot be stopped due to SOLO playback, as it has listeners for OnComplete."));
}

TEST_F(AudioControllerTest, TimeLeftDividesByTheMagnitudeOfPitchAndPitchZeroHasNoEnd) {
    auto handle = AudioControllerBase::Play({Tone(4.f)}).Start();
    boot.harness().StepSeconds(1.0);
    // The position is read back rather than taken as 1 s, as playback may not advance by exactly
    // the stepped time. Near 1 s, the time left at pitch -2 is (4 - 1) / 2 = 1.5 s.
    const float position = handle->Time();
    handle->Pitch(-2.f);
    EXPECT_NEAR(handle->TimeLeft(), (4.f - position) / 2.f, 1e-3f);
    handle->Pitch(0.f);
    EXPECT_TRUE(std::isinf(handle->TimeLeft()) && handle->TimeLeft() > 0) << "no end, and no division by 0";
    // Longer than the whole 4 s clip. At pitch 0 the position stays away from the start, which
    // keeps the wait for the end going.
    boot.harness().StepSeconds(5.0);
    EXPECT_TRUE(handle->IsPlaying()) << "a held sound does not end";
}

TEST_F(AudioControllerTest, NegativeRepeatsPlayASequenceForEver) {
    auto handle = AudioControllerBase::Play(std::vector<std::string>{"A", "B"}).Loops(-1).Start();
    ASSERT_TRUE(handle->IsSequence());
    // One pass of A and B takes 0.6 s, so 4 s covers about six passes.
    boot.harness().StepSeconds(4.0);
    EXPECT_TRUE(handle->IsPlaying()) << "still playing after many passes";
    EXPECT_EQ(handle->Loops(), -1) << "the endless count is never decreased";
    // A single clip with a repeat count is played as a sequence too. Three passes take 0.6 s, and
    // the 0.9 s stepped below leave room for the frames between them.
    auto counted = AudioControllerBase::Play({Tone(0.2f)}).Loops(3).Start();
    ASSERT_TRUE(counted->IsSequence());
    boot.harness().StepSeconds(0.9);
    EXPECT_FALSE(counted->IsPlaying()) << "three passes of 0.2 s";
}

TEST_F(AudioControllerTest, VolumePreferencesAreWrittenAndSavedInOneBatch) {
    const auto file = Engine::Testing::TempDir() / "audio-prefs.json";
    // A file left by an earlier run could otherwise supply the text searched for at the end.
    std::filesystem::remove(file);
    Engine::PlayerPrefs::SetFilePath(file);
    int saves = 0;
    // Counts the saves by standing in for the final rename. It still has to move the file into
    // place, because the test reads it afterwards.
    Engine::PlayerPrefs::SetRenameHookForTests(
        [&](const std::filesystem::path& temp, const std::filesystem::path& to) {
            ++saves;
            std::filesystem::rename(temp, to);
            return true;
        });
    AudioControllerBase::SetVolume(0.005f, true);
    EXPECT_TRUE(Kormo::ADS::Core::AdsInterop::muteSounds()) << "below 0.01 mutes the advertisements";
    AudioControllerBase::GetGroup(0)->SetVolume(0.5f, true);
    AudioControllerBase::GetGroup(2)->Mute(true, true);
    // The values can be read back at once, although the file is written later.
    EXPECT_FLOAT_EQ(Engine::PlayerPrefs::GetFloat("KORMOMainVolume"), 0.005f);
    EXPECT_FLOAT_EQ(Engine::PlayerPrefs::GetFloat("kormogroupvolumeFX"), 0.5f);
    EXPECT_EQ(Engine::PlayerPrefs::GetInt("kormogroupmutedMUSIC"), 1);
    EXPECT_EQ(saves, 0) << "nothing is saved before the next frame";
    boot.harness().StepFrames(2);
    EXPECT_EQ(saves, 1) << "one batched save, the main volume included";
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("KORMOMainVolume"), std::string::npos) << text.str();
    // Exactly 0.01 is not below the limit, so the advertisements are heard again.
    AudioControllerBase::SetVolume(0.01f, true);
    EXPECT_FALSE(Kormo::ADS::Core::AdsInterop::muteSounds());
    // The hook refers to the local counter, so it has to be removed before the test returns.
    Engine::PlayerPrefs::SetRenameHookForTests(nullptr);
}

TEST_F(AudioControllerTest, GroupsOutsideTheConfiguredOnesAreLoggedAndRefused) {
    EXPECT_EQ(AudioControllerBase::GetGroups().size(), 3u);
    EXPECT_EQ(AudioControllerBase::GetGroup(3), nullptr);
    EXPECT_EQ(AudioControllerBase::GetGroup(-1), nullptr);
    bool stopped = false;
    boot.harness().ClearLog();
    // An unknown group is accepted while the request is built and refused at the start, where the
    // caller gets the shared empty handle and still has its stop callback run.
    auto handle = AudioControllerBase::Play({Tone(1.f)}).Group(7).OnStop([&] { stopped = true; }).Start();
    EXPECT_TRUE(handle == PlayingSound::Empty());
    EXPECT_TRUE(boot.harness().LogContains(Engine::LogLevel::Error, "Audio group 7"));
    boot.harness().StepFrames(2);
    EXPECT_TRUE(stopped);
    const auto music = AudioControllerBase::GetGroups(true);
    ASSERT_EQ(music.size(), 1u);
    EXPECT_EQ(music[0]->name(), "MUSIC");
    ASSERT_NE(AudioControllerBase::GetGroup(2)->sourcesObject(), nullptr);
    EXPECT_EQ(AudioControllerBase::GetGroup(2)->sourcesObject()->name(), "[MUSIC] AudioSources");
}

TEST_F(AudioControllerTest, EmptyHandleIgnoresCommandsAndQueuesCallbacks) {
    auto handle = AudioControllerBase::Play({Tone(0.2f)}).Start();
    handle->Stop();
    boot.harness().ClearLog();
    // Switched on before the command, since the warning about a finished sound is logged only when
    // allowed.
    Kormo::Utility::KormoDebugExtensions::SetEnabled(Kormo::Utility::KormoDebug::Audio, true);
    handle->Volume(0.5f);
    EXPECT_TRUE(boot.harness().LogContains("Can not access the stream because it is already completed!"));
    bool called = false;
    // A callback given to an ended sound is not lost, nor is it run inside the call: it comes with
    // a later frame, so callers need not expect re-entry here.
    handle->OnComplete([&] { called = true; });
    EXPECT_FALSE(called);
    boot.harness().StepFrames(2);
    EXPECT_TRUE(called) << "queued for the next frame";
    EXPECT_FALSE(PlayingSound::Empty()->IsPlaying());
}

}  // namespace

namespace {

TEST_F(AudioControllerTest, TimeScaleSwitchThroughTheBridgeScalesPitchesOfGroupsThatFollowIt) {
    auto followed = AudioControllerBase::Play({Tone(3.f)}).Pitch(2.f).Start();
    auto ignoring = AudioControllerBase::Play({Tone(3.f)}).Pitch(2.f).IgnorePause(true).Start();
    Engine::AudioSource* followedSource = nullptr;
    Engine::AudioSource* ignoringSource = nullptr;
    ASSERT_TRUE(followed->TryGetSource(followedSource) && ignoring->TryGetSource(ignoringSource));
    // The scale is set before the switch and no frame is stepped afterwards, so the switch itself
    // must refresh the pitch of running sources: 2 x 0.5 = 1.
    Engine::Time::SetTimeScale(0.5f);
    Kormo::Utility::AudioCoreBridge::ChangeHandleTimeScaleForAudio(true);
    EXPECT_TRUE(AudioControllerBase::GetGroup(0)->HandleTimeScale());
    EXPECT_FLOAT_EQ(followedSource->pitch(), 1.f) << "own pitch x time scale";
    EXPECT_FLOAT_EQ(ignoringSource->pitch(), 2.f) << "an ignore-pause source keeps its own pitch";
    EXPECT_FLOAT_EQ(followed->Pitch(), 2.f) << "the handle reports the own pitch";
    // Switched off while the time scale is still 0.5, so the return to 2 comes from the switch and
    // not from the scale.
    Kormo::Utility::AudioCoreBridge::ChangeHandleTimeScaleForAudio(false);
    EXPECT_FLOAT_EQ(followedSource->pitch(), 2.f);
    // The time scale is global state, so it is put back to 1 for whatever runs next.
    Engine::Time::SetTimeScale(1.f);
}

}  // namespace
