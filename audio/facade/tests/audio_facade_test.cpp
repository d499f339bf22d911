// The typed facade and the settings toggles on the framework's test boot, heard through the
// loopback mixer: play by name in each group, group-only stops, mutes through the toggles and
// their preferences across a restart, and the click sound with its vibration.
#include <gtest/gtest.h>

#include <stdexcept>

#include "audio/facade/audio_facade.h"
#include "audio/facade/audio_toggle.h"
#include "audio/facade/vibration.h"
#include "engine/audio/audio_device.h"
#include "engine/core/prefs.h"
#include "engine/platform/java_bridge.h"
#include "engine/testing/tones.h"
#include "engine/ui/controls.h"
#include "framework/localization/localization_manager.h"
#include "framework/testing/test_boot.h"
#include "framework/testing/tone_storage.h"
#include "framework/utility/pause_manager.h"

namespace {

using Engine::AudioDevice;
using Engine::Testing::MakeTone;
using Kormo::AudioController;
using Kormo::StreamGroup;
using Kormo::Audio::AudioToggle;
using Kormo::Audio::Clip;
using Kormo::Audio::PlayingSound;

using Kormo::Testing::ToneStorage;

// Drives the facade and the toggles against a booted framework and checks handles, group
// containers, stored preferences, captured sound and vibrator calls. The fixture opens the audio
// device, turns capture on and installs a storage of short generated tones, which the tests then
// play by name. MakeToggle builds a toggle as scene data would, so its Awake and OnEnable run with
// the type already set. Tests that loop over cases put the shared mute, pause or sound state back
// before the next case.
class AudioFacadeTest : public ::testing::Test {
protected:
    // The audio types are registered as part of the boot, so the components exist for the tests
    // that add them.
    AudioFacadeTest() : boot({.afterFirstScene = false, .registerTypes = Kormo::Audio::RegisterAudioTypes}) {}

    void SetUp() override {
        // A fatal assertion, since without an open device the tests would have nothing to play
        // through.
        ASSERT_TRUE(AudioDevice::Open({}));
        AudioDevice::SetCapture(true);
        auto storage = std::make_unique<ToneStorage>();
        // These names are the keys the tests play by. The last one has to match the click sound in
        // the settings, or the click test would find nothing to play.
        for (const char* name : {"A", "B", "Button - Click"})
            storage->Add(MakeTone({.name = name, .seconds = 0.3f}));
        storage->Add(MakeTone({.name = "Loop", .seconds = 0.5f}));
        Kormo::LocalizationManager::Initialize(std::move(storage), ::Languages::Language::English);
    }

    // A toggle of `type` on a fresh object, created the way scene data does it.
    AudioToggle* MakeToggle(AudioToggle::Toggles type) {
        auto* object = Engine::GameObject::Create("Toggle");
        // The object is inactive while it is put together, so Awake does not run yet. Otherwise it
        // would see the default type, Sounds, and not the one assigned below.
        object->SetActive(false);
        object->AddComponent<Engine::Toggle>();
        auto* toggle = object->AddComponent<AudioToggle>();
        toggle->ToggleType = type;
        // Activation runs Awake and then OnEnable. Awake may switch the object off again, which is
        // what the hidden toggle test looks for.
        object->SetActive(true);
        return toggle;
    }

    Kormo::Testing::TestBoot boot;
};

TEST_F(AudioFacadeTest, PlaysByNameInEachGroup) {
    auto fx = AudioController::PlaySound("A");
    ASSERT_TRUE(fx->IsPlaying());
    EXPECT_FLOAT_EQ(fx->Volume(), 1.f);
    EXPECT_FALSE(fx->Loop());
    EXPECT_EQ(fx->stream()->container, &AudioController::GetGroup(StreamGroup::FX)) << "FX by default";

    for (StreamGroup group : {StreamGroup::FX, StreamGroup::VOICE, StreamGroup::MUSIC}) {
        // The -1 exercises the volume fallback. Looping keeps the sounds from ending by
        // themselves, so the stops below have something to stop in each group.
        auto handle = AudioController::PlaySound("B", group, -1, true);
        ASSERT_TRUE(handle->IsPlaying()) << static_cast<int>(group);
        EXPECT_EQ(handle->stream()->container, &AudioController::GetGroup(group));
        EXPECT_FLOAT_EQ(handle->Volume(), 1.f) << "a negative volume plays at 1";
        EXPECT_TRUE(handle->Loop());
        EXPECT_TRUE(AudioController::IsSoundPlaying("B", group));
    }
    EXPECT_TRUE(AudioController::PlaySound("Nothing") == PlayingSound::Empty()) << "an unknown name";

    // One, because the \"B\" in VOICE and MUSIC is left alone and the \"A\" in FX has another
    // name.
    EXPECT_EQ(AudioController::StopSound("B", StreamGroup::FX), 1);
    EXPECT_FALSE(AudioController::IsSoundPlaying("B", StreamGroup::FX));
    EXPECT_TRUE(AudioController::IsSoundPlaying("B", StreamGroup::VOICE))
        << "the facade stops in one group only";
    EXPECT_TRUE(fx->IsPlaying());
    // Release takes no name, so it also stops the \"A\" that survived the stop above.
    AudioController::Release(StreamGroup::FX);
    EXPECT_FALSE(fx->IsPlaying());
    EXPECT_TRUE(AudioController::IsSoundPlaying("B", StreamGroup::MUSIC));
    // Two remain, VOICE and MUSIC, since the FX one was stopped earlier.
    EXPECT_EQ(AudioController::StopSound("B"), 2) << "the front end's stop reaches every group";
}

TEST_F(AudioFacadeTest, NameListsWaitTheirIntervalBeforeEveryLine) {
    auto handle = AudioController::PlaySound(std::vector<std::string>{"A", "B"}, StreamGroup::VOICE, 0.5f);
    ASSERT_TRUE(handle->IsSequence());
    // The same two lines with no interval serve as the baseline. Volume 0 is not negative, so it
    // stays 0 and this sound cannot disturb the silence check below.
    const float plain =
        AudioController::PlaySound(std::vector<std::string>{"A", "B"}, StreamGroup::FX, 0.f, 0.f)->Length();
    EXPECT_NEAR(handle->Length() - plain, 1.f, 0.01f) << "0.5 s before each of the two lines";
    // 0.3 s is well inside the first 0.5 s wait, so any captured sound would mean that the first
    // line had started early.
    boot.harness().StepSeconds(0.3);
    EXPECT_EQ(Engine::Testing::Peak(AudioDevice::Captured()), 0.f) << "silent during the first wait";
}

TEST_F(AudioFacadeTest, GroupsOutsideTheConfiguredOnesAreOutOfRange) {
    // 7 and -1 lie on either side of the configured 0 to 2. The second check shows that the
    // exception also comes out of an operation that looks its group up, not just from GetGroup
    // itself.
    EXPECT_THROW(AudioController::GetGroup(static_cast<StreamGroup>(7)), std::out_of_range);
    EXPECT_THROW(AudioController::StopSound("A", static_cast<StreamGroup>(-1)), std::out_of_range);
}

TEST_F(AudioFacadeTest, OlderHelpersReportTheSettingsSwitches) {
    AudioController::EnableMusic(false);
    EXPECT_TRUE(AudioController::GetGroup(StreamGroup::MUSIC).IsMuted());
    // EnableMusic saves, so the mute must be in the preferences as well as in the container.
    EXPECT_EQ(Engine::PlayerPrefs::GetInt("kormogroupmutedMUSIC"), 1);
    EXPECT_FALSE(Kormo::Audio::Common::IsGroupSettingsMuted(StreamGroup::VOICE))
        << "VOICE shows the FX switch";
    // Muting FX alone flips the answer for VOICE, whose own container was not touched.
    AudioController::MuteStreams(StreamGroup::FX, true);
    EXPECT_TRUE(Kormo::Audio::Common::IsGroupSettingsMuted(StreamGroup::VOICE));
    EXPECT_TRUE(Kormo::Audio::Common::IsMusicLikeGroup(StreamGroup::MUSIC));
    // The older argument order, volume first, has to reach the same group as the newer one.
    AudioController::SetStreamsVolume(0.25f, StreamGroup::VOICE);
    EXPECT_FLOAT_EQ(AudioController::GetStreamVolume(StreamGroup::VOICE), 0.25f);
}

TEST_F(AudioFacadeTest, TogglesMuteTheirGroupAndShowTheStateWithoutWriting) {
    struct Case {
        AudioToggle::Toggles type;
        StreamGroup group;
    };
    for (const Case& c : {Case{AudioToggle::Toggles::FX, StreamGroup::FX},
                          Case{AudioToggle::Toggles::Music, StreamGroup::MUSIC},
                          Case{AudioToggle::Toggles::Voice, StreamGroup::VOICE}}) {
        SCOPED_TRACE(static_cast<int>(c.type));
        // The mute is set before the toggle exists, so OnEnable has a muted group to show.
        AudioController::MuteStreams(c.group, true);
        // Starts from empty preferences, so any entry found after MakeToggle was written while the
        // toggle was showing its state.
        Engine::PlayerPrefs::DeleteAll();
        AudioToggle* toggle = MakeToggle(c.type);
        auto* ui = toggle->GetComponent<Engine::Toggle>();
        EXPECT_TRUE(ui->isOn()) << "a muted group shows on";
        EXPECT_TRUE(AudioController::GetGroup(c.group).IsMuted()) << "showing the state changes nothing";
        EXPECT_TRUE(Engine::PlayerPrefs::Entries().empty()) << "showing the state writes nothing";
        // From here the toggle is active, so the change passes through OnValueChanged and reaches
        // the group.
        ui->SetIsOn(false);
        EXPECT_FALSE(AudioController::GetGroup(c.group).IsMuted());
        // The other two groups must stay unmuted, which also relies on each case undoing its mute
        // at the end.
        for (StreamGroup other : {StreamGroup::FX, StreamGroup::VOICE, StreamGroup::MUSIC})
            if (other != c.group) {
                EXPECT_FALSE(AudioController::GetGroup(other).IsMuted());
            }
        ui->SetIsOn(true);
        EXPECT_TRUE(AudioController::GetGroup(c.group).IsMuted());
        EXPECT_FALSE(
            Engine::PlayerPrefs::HasKey("kormogroupmuted" + AudioController::GetGroup(c.group).name()))
            << "a group toggle does not save its mute";
        // The toggle left this group muted; without this the next case would find it muted among
        // the others.
        AudioController::MuteStreams(c.group, false);
    }
}

TEST_F(AudioFacadeTest, SoundsAndVibrationTogglesSurviveARestart) {
    // Set before the toggles are made, because Awake hides a Vibro toggle on a platform without
    // vibration.
    Engine::Platform::SetCurrent(Engine::RuntimePlatform::Android);
    auto* sounds = MakeToggle(AudioToggle::Toggles::Sounds)->GetComponent<Engine::Toggle>();
    auto* vibro = MakeToggle(AudioToggle::Toggles::Vibro)->GetComponent<Engine::Toggle>();
    // Both start off, meaning sound and vibration are enabled, so switching them on below is a
    // real change.
    EXPECT_FALSE(sounds->isOn());
    EXPECT_FALSE(vibro->isOn()) << "a fresh install vibrates";
    sounds->SetIsOn(true);
    vibro->SetIsOn(true);
    EXPECT_TRUE(AudioController::IsMuted());
    EXPECT_FALSE(Kormo::Vibration::IsEnabled());
    boot.harness().StepFrames(2);
    ASSERT_TRUE(Engine::PlayerPrefs::Save());

    // A restart: every service back to its start, the preferences read from the file again.
    const auto file = Engine::PlayerPrefs::FilePath();
    // The path was copied first because the reset returns the services to their start; it is set
    // again below so that Load reads the same file.
    Engine::Runtime::Reset();
    Engine::PlayerPrefs::SetFilePath(file);
    ASSERT_TRUE(Engine::PlayerPrefs::Load());
    // The reset also covers the platform, so Android has to be chosen again before a Vibro toggle
    // is made.
    Engine::Platform::SetCurrent(Engine::RuntimePlatform::Android);
    // The defaults, 1 here and 1 for vibration below, are the opposite of the expected 0, so a
    // missing key fails the check.
    EXPECT_EQ(Engine::PlayerPrefs::GetFloat("KORMOMainVolume", 1.f), 0.f);
    EXPECT_EQ(Engine::PlayerPrefs::GetInt("vibroEnabled", 1), 0);
    // New toggles read the restored state in OnEnable: a main volume of 0 shows Sounds as on, and
    // disabled vibration shows Vibro as on.
    EXPECT_TRUE(MakeToggle(AudioToggle::Toggles::Sounds)->GetComponent<Engine::Toggle>()->isOn());
    EXPECT_TRUE(MakeToggle(AudioToggle::Toggles::Vibro)->GetComponent<Engine::Toggle>()->isOn());
    EXPECT_TRUE(AudioController::IsMuted());
}

TEST_F(AudioFacadeTest, HiddenTogglesOffTheirPlatform) {
    // No platform is set here, so the toggle meets the desktop the test runs on.
    EXPECT_FALSE(MakeToggle(AudioToggle::Toggles::Vibro)->gameObject()->activeSelf())
        << "no vibration on desktop";
    EXPECT_FALSE(MakeToggle(AudioToggle::Toggles::MusicDeprecated)->gameObject()->activeSelf());
    // The control case: a toggle with no reason to hide stays active, so the two results above
    // come from Awake and not from MakeToggle.
    EXPECT_TRUE(MakeToggle(AudioToggle::Toggles::Sounds)->gameObject()->activeSelf());
}

TEST_F(AudioFacadeTest, AClickPlaysTheClickSoundWhilePausedAndVibratesOnAndroid) {
    struct Case {
        Engine::RuntimePlatform platform;
        bool vibrationOn;
        std::size_t vibrations;
    };
    for (const Case& c :
         {Case{Engine::RuntimePlatform::Android, true, 1}, Case{Engine::RuntimePlatform::Android, false, 0},
          Case{Engine::RuntimePlatform::LinuxPlayer, true, 0}}) {
        // Ten times the platform plus the flag gives the two Android cases different trace
        // numbers.
        SCOPED_TRACE(static_cast<int>(c.platform) * 10 + c.vibrationOn);
        Engine::Platform::SetCurrent(c.platform);
        Kormo::Vibration::SetEnabled(c.vibrationOn);
        auto vibrator = Engine::VibratorStandIn::Registered();
        // Drops calls left from an earlier case, so the count below belongs to this click alone.
        vibrator->ClearCalls();
        // Paused before the click, so the sound can be heard only if its request ignores the
        // pause.
        AudioController::Pause(true);
        auto* click = Engine::GameObject::Create("Button")->AddComponent<Kormo::ButtonClickSound>();
        click->Play();
        EXPECT_TRUE(AudioController::IsSoundPlaying("Button - Click", StreamGroup::FX))
            << "heard while paused";
        // Fatal on a mismatch, because the next check reads the first call. With vibration off, or
        // on a platform without it, the list must be empty.
        ASSERT_EQ(vibrator->Calls().size(), c.vibrations);
        if (c.vibrations) {
            EXPECT_EQ(std::get<std::int64_t>(vibrator->Calls()[0].args.at(0)), 20);
        }
        // Lifts the pause and stops the click, or the next case could pass on the sound left over
        // from this one.
        AudioController::Pause(false);
        AudioController::Release(StreamGroup::FX);
    }
}

}  // namespace
