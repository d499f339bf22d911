// The sound components on the framework's test boot, heard through the loopback mixer: fades
// between repeated plays, enabling and disabling, the random draw (uniform and seeded), music
// across a scene change, button clicks, the owner rule, and the small helpers.
#include <gtest/gtest.h>

#include <map>

#include "audio/facade/audio_facade.h"
#include "engine/anim/animator.h"
#include "engine/audio/audio_device.h"
#include "engine/core/random.h"
#include "engine/testing/tones.h"
#include "framework/localization/localization_manager.h"
#include "framework/scenes/scene_loader.h"
#include "framework/testing/test_boot.h"
#include "framework/testing/tone_storage.h"
#include "game/toolkit/small_helpers.h"
#include "game/toolkit/sound_components.h"

namespace {

using Kormo::Testing::ToneStorage;

using Engine::AudioDevice;
using Kormo::AudioController;
using Kormo::StreamGroup;

// Each test starts from its own boot, an audio device opened with capture on, and a storage of
// four one-second tones named A, B, C and Song. The boot is a member, so it is built, and handed
// the registration of the sound types, before SetUp opens the device.
class SoundComponentsTest : public ::testing::Test {
protected:
    SoundComponentsTest() : boot({.afterFirstScene = false, .registerTypes = Game::RegisterSoundTypes}) {}

    void SetUp() override {
        ASSERT_TRUE(AudioDevice::Open({}));
        AudioDevice::SetCapture(true);
        auto storage = std::make_unique<ToneStorage>();
        // One second outlasts the 0.4 s fade and the 0.6 s step used below, so a tone found silent
        // there was stopped and did not simply run out.
        for (const char* name : {"A", "B", "C", "Song"})
            storage->Add(Engine::Testing::MakeTone({.name = name, .seconds = 1.f}));
        Kormo::LocalizationManager::Initialize(std::move(storage), ::Languages::Language::English);
    }

    // A component of type T on an inactive object, set up by `setup`, then activated.
    template <class T, class F>
    T* Make(F&& setup) {
        auto* object = Engine::GameObject::Create(std::string(T::StaticTypeName()));
        // Inactive while it is built: fields such as playOnEnable take effect on activation, so
        // they have to be set before SetActive(true).
        object->SetActive(false);
        T* component = object->template AddComponent<T>();
        setup(*component);
        object->SetActive(true);
        return component;
    }

    Kormo::Testing::TestBoot boot;
};

TEST_F(SoundComponentsTest, PlayingAgainFadesTheFirstSoundWhileTheSecondStarts) {
    auto* sound = Make<Game::Sound>([](Game::Sound& s) {
        s.soundName = "A";
        s.fadeDuration = 0.4f;
    });
    sound->Play();
    // Keeps the first playback in hand, because the next Play puts a new one in the component's
    // field.
    auto first = sound->sound;
    ASSERT_TRUE(first->IsPlaying());
    sound->Play();
    EXPECT_NE(first.get(), sound->sound.get());
    EXPECT_TRUE(first->IsPlaying()) << "the first sound fades, it is not cut";
    EXPECT_TRUE(sound->sound->IsPlaying());
    // At 0.6 s the fade of 0.4 s is over, while both tones would still have 0.4 s of their own
    // length left.
    boot.harness().StepSeconds(0.6);
    EXPECT_FALSE(first->IsPlaying()) << "faded out after 0.4 s";
    EXPECT_TRUE(sound->sound->IsPlaying());
}

TEST_F(SoundComponentsTest, ALoopingSoundFollowsItsObjectsActivation) {
    auto* sound = Make<Game::Sound>([](Game::Sound& s) {
        s.soundName = "A";
        // Looping rules out the tone's own end as the reason for the silence checked after
        // deactivation.
        s.loop = true;
        s.playOnEnable = true;
        s.group = StreamGroup::VOICE;
    });
    ASSERT_TRUE(sound->sound && sound->sound->IsPlaying()) << "starts on activation";
    EXPECT_TRUE(AudioController::IsSoundPlaying("A", StreamGroup::VOICE));
    sound->gameObject()->SetActive(false);
    boot.harness().StepSeconds(0.1);
    EXPECT_FALSE(AudioController::IsSoundPlaying("A", StreamGroup::VOICE)) << "stops on deactivation";
    sound->gameObject()->SetActive(true);
    EXPECT_TRUE(AudioController::IsSoundPlaying("A", StreamGroup::VOICE)) << "starts again";
}

TEST_F(SoundComponentsTest, DestroyingTheOwnerStopsItsSound) {
    // Played from code on a disabled component: no disable will come to stop it.
    auto* sound = Make<Game::Sound>([](Game::Sound& s) {
        s.soundName = "A";
        s.loop = true;
    });
    auto* random = Make<Game::RandomSound>([](Game::RandomSound& s) {
        s.clipNames = {"B"};
        s.loop = true;
    });
    sound->Disable();
    random->Disable();
    sound->Play();
    random->Play();
    // The playbacks are copied out now, since the components that hold them are gone once their
    // objects are destroyed.
    auto a = sound->sound, b = random->last;
    ASSERT_TRUE(a->IsPlaying() && b->IsPlaying());
    Engine::Object::Destroy(sound->gameObject());
    Engine::Object::Destroy(random->gameObject());
    boot.harness().StepSeconds(0.2);
    EXPECT_FALSE(a->IsPlaying()) << "a looping sound never outlives its owner";
    EXPECT_FALSE(b->IsPlaying());
}

TEST_F(SoundComponentsTest, RandomSoundStopsTheLastBeforeDrawingUniformlyAndSeeded) {
    auto* random = Make<Game::RandomSound>([](Game::RandomSound& s) { s.clipNames = {"A", "B", "C"}; });
    // Plays count times without stepping a frame and returns the clip names in order. Each round
    // holds on to the playback before it, to check that Play stopped it; the very first round has
    // none.
    auto draw = [&](int count) {
        std::vector<std::string> names;
        for (int i = 0; i < count; ++i) {
            auto previous = random->last;
            random->Play();
            if (previous) {
                EXPECT_FALSE(previous->IsPlaying()) << "the last sound stops first";
            }
            names.push_back(random->last->GetClip()->name());
        }
        return names;
    };
    Engine::Random::InitState(42);
    const auto first = draw(300);
    // Seeding again restarts the generator's sequence. The sound left playing by the first 300
    // draws has no part in the choice of names, so both lists must match.
    Engine::Random::InitState(42);
    EXPECT_EQ(draw(300), first) << "the same seed draws the same names";
    std::map<std::string, int> counts;
    for (const auto& name : first) ++counts[name];
    // 300 draws over three names average 100 each, with a standard deviation of about 8, so 30 is
    // a wide margin. A name never drawn reads as 0 from the map and fails.
    for (const char* name : {"A", "B", "C"}) EXPECT_NEAR(counts[name], 100, 30) << name;
    EXPECT_EQ(AudioController::GetGroup(StreamGroup::FX).GetAllPlaying().size(), 1u) << "one at a time";

    random->clipNames.clear();
    // Empties the log so that the error found below can only come from this Play.
    boot.harness().ClearLog();
    random->Play();
    EXPECT_TRUE(boot.harness().LogContains(Engine::LogLevel::Error, "no clip names"))
        << "an empty list is logged";
}

TEST_F(SoundComponentsTest, MusicKeepsPlayingAcrossASceneChange) {
    auto* music = Make<Game::Audio::Music>([](Game::Audio::Music& m) {
        m._clipNames = {"Song"};
        m._volumeOverride = 0.5f;
    });
    Engine::GameObject::DontDestroyOnLoad(music->gameObject());
    boot.harness().StepFrames(1);
    ASSERT_TRUE(music->_current && music->_current->IsPlaying()) << "plays before its first frame";
    EXPECT_TRUE(music->_current->Loop());
    EXPECT_TRUE(AudioController::IsSoundPlaying("Song", StreamGroup::MUSIC));
    // Held so that the check after the transition is about this very playback, and not a new one
    // started in the new scene.
    const auto playing = music->_current;
    ASSERT_TRUE(Kormo::SceneManagement::SceneLoaderBase::SimulateTransition(Engine::Action([] {}), {}, 0.5f));
    boot.FinishTransition();
    EXPECT_TRUE(playing->IsPlaying()) << "the same music plays on after the scene change";
    music->Stop();
    EXPECT_FALSE(playing->IsPlaying()) << "stops at once";
}

TEST_F(SoundComponentsTest, AButtonClickPlaysItsSoundWhileEnabled) {
    auto* object = Engine::GameObject::Create("Button");
    object->SetActive(false);
    auto* button = object->AddComponent<Engine::Button>();
    auto* sound = object->AddComponent<Game::Sound>();
    sound->soundName = "B";
    auto* click = object->AddComponent<Game::ButtonClickSound>();
    click->sound = sound;
    object->SetActive(true);
    button->onClick.Invoke();
    EXPECT_TRUE(AudioController::IsSoundPlaying("B", StreamGroup::FX));
    // Ends the first click's sound. The tone lasts a second and no time passes here, so it would
    // otherwise still be heard in the last check.
    AudioController::Release(StreamGroup::FX);
    click->SetEnabled(false);
    button->onClick.Invoke();
    EXPECT_FALSE(AudioController::IsSoundPlaying("B", StreamGroup::FX))
        << "a disabled component ignores clicks";
}

TEST_F(SoundComponentsTest, HelpersChangeOnlyWhatTheyName) {
    using Varo::Extension::Extension;
    auto* t = Engine::GameObject::Create("T")->transform();
    t->SetPosition({1, 1, 1});
    // An axis given as nullopt keeps its value: only y goes from 1 to 2.
    Extension::ChangePosition(t, std::nullopt, 2.f, std::nullopt);
    EXPECT_EQ(t->position(), (Engine::Vector3{1, 2, 1}));
    Game::TransformUtils::FlipScaleX(t);
    EXPECT_EQ(t->localScale(), (Engine::Vector3{-1, 1, 1}));
    Extension::ResetTransfrom(t);
    EXPECT_EQ(t->position(), (Engine::Vector3{0, 0, 0}));
    EXPECT_EQ(t->localScale(), (Engine::Vector3{1, 1, 1}));
    EXPECT_EQ(Extension::Add({5, 5, 5}, 1, 2, 3), (Engine::Vector3{4, 3, 2}))
        << "subtracts, as callers rely on";
    // -7 leaves -1 rather than 2, 7 leaves 1, and 2.5 is below 3 and stays as it is.
    EXPECT_EQ(Extension::Modulo({-7, 7, 2.5f}, 3), (Engine::Vector3{-1, 1, 2.5f})) << "keeps the sign";
    // The tolerance lies between the two differences tried: 0.0001 counts as equal, 0.002 does
    // not.
    EXPECT_TRUE(Extension::Equals2({0.1f, 0.2f, 0.3f, 1}, {0.1001f, 0.2f, 0.3f, 1}));
    EXPECT_FALSE(Extension::Equals2({0.1f, 0.2f, 0.3f, 1}, {0.102f, 0.2f, 0.3f, 1}));

    auto* animator = Engine::GameObject::Create("Anim")->AddComponent<Engine::Animator>();
    animator->layers.push_back({.name = "Base", .states = {{.name = "Jump", .length = 1.25f}}});
    EXPECT_FLOAT_EQ(Extension::GetClipLenght(animator, "Jump"), 1.25f);
    EXPECT_FLOAT_EQ(Extension::GetClipLenght(animator, "Fly"), 0.5f) << "a missing clip";

    std::map<std::string, int> dictionary{{"a", 1}};
    // Starts true, so the false below must have been written by AddSafely.
    bool succeed = true;
    Extension::AddSafely(dictionary, std::string("a"), 2, succeed);
    EXPECT_FALSE(succeed);
    EXPECT_EQ(dictionary["a"], 1);
    Extension::AddSafely(dictionary, std::string("b"), 2, succeed);
    EXPECT_TRUE(succeed);

    bool ran = false;
    // Sets ran before throwing, which tells a step that ran and failed from one never called.
    Varo::Extension::DC::Wait(0.1f, [&] {
        ran = true;
        throw std::runtime_error("broken step");
    });
    boot.harness().ClearLog();
    boot.harness().StepSeconds(0.2);
    EXPECT_TRUE(ran);
    EXPECT_TRUE(boot.harness().LogContains(Engine::LogLevel::Error, "broken step")) << "logged, not thrown";

    int* none = nullptr;
    int value = 3;
    EXPECT_EQ(Quillo::Utils::Monada::If(&value, [](int* v) { return *v > 2; }), &value);
    // Do must skip the function on null, which would otherwise write through the pointer.
    EXPECT_EQ(Quillo::Utils::Monada::Do(none, [](int* v) { *v = 1; }), nullptr);
}

}  // namespace
