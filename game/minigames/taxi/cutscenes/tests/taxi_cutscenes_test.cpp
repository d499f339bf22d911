// The taxi's intro and outro cutscenes on the framework's test boot with their shipped scenes:
// each played to its end tells its story (the mascot walks up, gets into the taxi on the car's
// layer and rides off with it; or gets out of the arrived taxi onto the front layer) and
// switches to its target; the skip button switches at once in both; the street noise and the
// engine play while a cutscene runs and stop on leaving; and the shipped timelines name only
// sounds, clips and operations that exist.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "audio/controller/audio_controller.h"
#include "audio/facade/audio_toggle.h"
#include "audio/timeline/audio_timeline.h"
#include "engine/anim/skeleton.h"
#include "engine/core/typeregistry.h"
#include "engine/render/sprite_renderer.h"
#include "engine/timeline/director.h"
#include "engine/timeline/tracks.h"
#include "framework/scenes/scene_loader.h"
#include "framework/testing/test_boot.h"
#include "game/minigames/taxi/cutscenes/start_cutscene_controller.h"
#include "game/scenes/scenes_types.h"
#include "game/shell/shell_ui_types.h"
#include "game/toolkit/motion_types.h"
#include "game/toolkit/sound_components.h"
#include "game/toolkit/toolkit_types.h"

namespace {

using Kormo::Audio::AudioControllerBase;
using Kormo::SceneManagement::SceneLoaderBase;

// Every test boots the framework afresh, enters a scene by name, advances time by hand and reads
// the scene's state at chosen moments. The story tests add their steps up from the moment of
// entry, so lengthening one step moves all later checks along the timeline as well.
class TaxiCutscenesTest : public ::testing::Test {
protected:
    void SetUp() override {
        Kormo::Testing::TestBootDef def;
        // The game scene stands in as an empty scene: only the switch to it is checked here.
        def.buildList = {{"InitScene", ""},
                         {"MainMenu", ""},
                         {"SchoolRoom", ""},
                         {"TaxiDriver", ""},
                         {"TaxiDriverStartCutScene", "Scenes/TaxiDriverStartCutScene.json"},
                         {"TaxiDriverEndCutScene", "Scenes/TaxiDriverEndCutScene.json"}};
        // The controller's registration also supplies the operations that the timeline test looks
        // up in the type registry.
        def.registerTypes = [] {
            Kormo::Audio::RegisterAudioTypes();
            Kormo::Timeline::RegisterAudioTimelineTypes();
            Game::RegisterToolkitTypes();
            Game::RegisterMotionTypes();
            Game::RegisterSoundTypes();
            Game::RegisterScenesTypes();
            Game::RegisterShellUITypes();
            Game::Taxi::RegisterTaxiCutsceneTypes();
        };
        boot = std::make_unique<Kormo::Testing::TestBoot>(def);
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs on a boot that
        // failed; TearDown still runs.
        ASSERT_TRUE(boot->booted());
        harness().StepFrames(1);
        boot->FinishTransition();
    }
    void TearDown() override { boot.reset(); }
    Engine::Testing::Harness& harness() { return boot->harness(); }

    // The log is cleared once the scene is in, so Errors() covers only what the cutscene itself
    // reports. A failed assertion here returns from this helper, not from the calling test.
    void Enter(const std::string& scene) {
        SceneLoaderBase::SwitchToScene(scene, 0.02f);
        boot->FinishTransition();
        ASSERT_EQ(SceneLoaderBase::GetCurrentSceneName(), scene) << harness().LogText();
        harness().ClearLog();
    }
    // ASSERT needs a void function, so a missing object is recorded as a non-fatal failure and
    // null goes back to the caller.
    Engine::GameObject* Find(const std::string& name) {
        Engine::GameObject* o = harness().Find(name);
        EXPECT_NE(o, nullptr) << "no object '" << name << "'";
        return o;
    }
    std::string ZumbelLayer() {
        return Find(mascot)->GetComponent<Engine::SortingGroup>()->sortingLayerName();
    }
    // Track 0 of the skeleton on the Body child holds the clip in question. With nothing playing
    // the result is an empty string, so a comparison fails with a readable message instead of
    // following a null entry.
    std::string ZumbelClip() {
        auto entry = Find(mascot + "/Body")->GetComponent<Engine::SkeletonAnimation>()->GetCurrent(0);
        return entry ? entry->animation().name : "";
    }
    // Steps until the scene is `scene` (at most `seconds`); the seconds it took.
    double StepUntilScene(const std::string& scene, double seconds) {
        // Each pass counts as 1/60 s, so a limit of 3 is about 180 frames. The scene is checked
        // before stepping: already being there gives 0. Running out of time is no failure here,
        // which is why callers check the scene name afterwards.
        double t = 0;
        for (; t < seconds && SceneLoaderBase::GetCurrentSceneName() != scene; t += 1.0 / 60)
            harness().StepFrames(1);
        return t;
    }
    // The error and exception lines of the log, one a line.
    std::string Errors() {
        // Warnings are left out. Comparing the result with an empty string prints the offending
        // lines when a test fails.
        std::string out;
        for (const auto& line : harness().LogLines())
            if (line.level == Engine::LogLevel::Error || line.level == Engine::LogLevel::Exception)
                out += line.message + "\n";
        return out;
    }
    // One of the two sounds is enough for true, so expecting false demands that both are silent.
    static bool StreetSoundsPlay() {
        return AudioControllerBase::IsSoundPlaying("street_noise") ||
               AudioControllerBase::IsSoundPlaying("Taxi_Engine");
    }

    // harness() dereferences this pointer, so the helpers work only between SetUp and TearDown.
    std::unique_ptr<Kormo::Testing::TestBoot> boot;
    // The mascot's path: a root of the intro, a passenger of the outro's taxi.
    std::string mascot = "Zumbel";
};

TEST_F(TaxiCutscenesTest, TheIntroWalksTheMascotIntoTheTaxiWhichDrivesOffToTheGame) {
    Enter("TaxiDriverStartCutScene");
    Engine::GameObject* zumbel = Find("Zumbel");
    Engine::GameObject* taxi = Find("Taxi");
    // Both start positions are read before any time is stepped, as the later checks measure
    // movement against them.
    const float startX = zumbel->transform()->position().x;
    const float taxiX = taxi->transform()->position().x;
    harness().StepSeconds(0.2);
    EXPECT_TRUE(AudioControllerBase::IsSoundPlaying("street_noise")) << "the street's noise loops";
    EXPECT_TRUE(AudioControllerBase::IsSoundPlaying("Taxi_Engine")) << "the waiting taxi's engine runs";
    EXPECT_TRUE(Find("Skip Canvas/Skip Overlay")->activeSelf()) << "the skip button shows";
    EXPECT_EQ(ZumbelClip(), "WalkFoot");
    harness().StepSeconds(1.8);  // 2 s
    EXPECT_GT(zumbel->transform()->position().x, startX + 3) << "the mascot walks towards the taxi";
    EXPECT_EQ(zumbel->transform()->parent(), nullptr);
    EXPECT_EQ(ZumbelLayer(), "Front") << "walking in front of the car";
    harness().StepSeconds(2.0);  // 4 s
    EXPECT_EQ(ZumbelClip(), "Idle") << "it waits by the door";
    harness().StepSeconds(1.5);  // 5.5 s
    EXPECT_EQ(zumbel->transform()->parent(), taxi->transform()) << "it got into the taxi";
    EXPECT_EQ(ZumbelLayer(), "Middle") << "behind the taxi's door";
    // The local position is relative to the taxi once the mascot is its child, so this check does
    // not depend on where the taxi stands.
    EXPECT_NEAR(zumbel->transform()->localPosition().x, -0.3f, 0.02f) << "on the back seat";
    EXPECT_NEAR(taxi->transform()->position().x, taxiX, 1e-4) << "the taxi waits until it sits";
    harness().StepSeconds(2.0);  // 7.5 s
    EXPECT_GT(taxi->transform()->position().x, taxiX + 2) << "the taxi drives off";
    // The bound is 0.5 lower than the taxi's own, which leaves room for the seat lying 0.3 to the
    // left of the taxi's origin.
    EXPECT_GT(zumbel->transform()->position().x, taxiX + 1.5) << "with the mascot on board";
    EXPECT_TRUE(AudioControllerBase::IsSoundPlaying("Taxi_Drive"));
    EXPECT_EQ(SceneLoaderBase::GetCurrentSceneName(), "TaxiDriverStartCutScene");

    // The wait allows 5 s but the check below wants less than 3, so a late switch and a missing
    // one fail differently. Counted from entry, the intro must end between 7.5 and 10.5 s.
    const double t = StepUntilScene("TaxiDriver", 5);
    EXPECT_EQ(SceneLoaderBase::GetCurrentSceneName(), "TaxiDriver") << "the intro ends in the game";
    EXPECT_LT(t, 3) << "soon after the drive";
    EXPECT_FALSE(StreetSoundsPlay()) << "leaving stops the cutscene's sounds";
    EXPECT_EQ(Errors(), "") << "a story without errors";
}

TEST_F(TaxiCutscenesTest, TheOutroBringsTheMascotOutOfTheArrivedTaxiHappyAndGoesToTheSchoolRoom) {
    Enter("TaxiDriverEndCutScene");
    // The layer and clip helpers look the mascot up through this path, so it has to change before
    // their first use in the outro.
    mascot = "Taxi/Zumbel";
    Engine::GameObject* zumbel = Find(mascot);
    Engine::GameObject* taxi = Find("Taxi");
    EXPECT_EQ(ZumbelLayer(), "Middle") << "the mascot rides inside";
    const float arrivingX = taxi->transform()->position().x;
    harness().StepSeconds(1.0);
    EXPECT_GT(taxi->transform()->position().x, arrivingX + 3) << "the taxi arrives";
    EXPECT_TRUE(AudioControllerBase::IsSoundPlaying("Taxi_Drive"));
    EXPECT_TRUE(AudioControllerBase::IsSoundPlaying("street_noise"));
    harness().StepSeconds(2.3);  // 3.3 s
    // The position at 3.3 s is the reference for 4.8 s. The comparison there allows only rounding
    // differences, so the taxi must be standing still by now.
    const float parkedX = taxi->transform()->position().x;
    EXPECT_EQ(ZumbelClip(), "IdleSit");
    harness().StepSeconds(1.5);  // 4.8 s
    EXPECT_FLOAT_EQ(taxi->transform()->position().x, parkedX) << "the taxi has stopped";
    EXPECT_EQ(ZumbelLayer(), "Front") << "out of the car, in front of it";
    EXPECT_LT(zumbel->transform()->position().y, -4) << "on the sidewalk";
    EXPECT_EQ(ZumbelClip(), "Joy") << "happy";
    const double t = StepUntilScene("SchoolRoom", 6);
    EXPECT_EQ(SceneLoaderBase::GetCurrentSceneName(), "SchoolRoom") << "the outro ends in the school room";
    // With 4.8 s already played, the switch may come no sooner than about 6.8 s after entry, which
    // leaves the joy time to be seen.
    EXPECT_GT(t, 2.0) << "after the joy";
    EXPECT_FALSE(StreetSoundsPlay());
    EXPECT_EQ(Errors(), "") << "a story without errors";
}

TEST_F(TaxiCutscenesTest, TheSkipButtonLeavesEitherCutsceneAtOnceForItsTarget) {
    // Both cases share one boot, so the outro is entered from the scene that the skipped intro led
    // to.
    struct Case {
        const char* scene;
        const char* target;
    } cases[] = {{"TaxiDriverStartCutScene", "TaxiDriver"}, {"TaxiDriverEndCutScene", "SchoolRoom"}};
    for (const Case& c : cases) {
        Enter(c.scene);
        harness().StepSeconds(1.0);
        ASSERT_TRUE(harness().Tap("Skip Button")) << c.scene;
        const double t = StepUntilScene(c.target, 3);
        EXPECT_EQ(SceneLoaderBase::GetCurrentSceneName(), c.target) << c.scene;
        EXPECT_LT(t, 1.5) << c.scene << ": at once, not at the timeline's end";
        EXPECT_FALSE(StreetSoundsPlay()) << c.scene;
        // Time goes on after the switch so that a second one, for instance from a timeline still
        // running, would show up as a different scene name.
        harness().StepSeconds(8);
        EXPECT_EQ(SceneLoaderBase::GetCurrentSceneName(), c.target) << c.scene << ": nothing switches again";
    }
}

TEST_F(TaxiCutscenesTest, TheShippedTimelinesNameOnlySoundsClipsAndOperationsThatExist) {
    Enter("TaxiDriverStartCutScene");
    // The controller and the skeleton of the intro scene serve as the reference for both
    // timelines, so the outro's timeline is checked without entering its scene.
    auto* controller = Find("Cutscene")->GetComponent<Game::Taxi::StartCutSceneController>();
    const Engine::SkeletonAnimation* rig = Find("Zumbel/Body")->GetComponent<Engine::SkeletonAnimation>();
    for (const char* path : {"Timelines/TaxiDriverStartCutScene", "Timelines/TaxiDriverEndCutScene"}) {
        std::string error;
        auto timeline = Engine::Sequencer::TimelineAsset::Load(path, error);
        ASSERT_NE(timeline, nullptr) << error;
        for (const auto& track : timeline->tracks()) {
            for (const auto& clip : track->clips) {
                // The casts pick out the two clip kinds that name something outside the timeline;
                // clips of other kinds pass unchecked.
                if (auto* s = dynamic_cast<Engine::Sequencer::SkeletonClip*>(clip.asset.get())) {
                    EXPECT_TRUE(rig->HasAnimation(s->animation)) << path << ": clip " << s->animation;
                }
                if (auto* a = dynamic_cast<Kormo::Timeline::AudioPlayClip*>(clip.asset.get())) {
                    EXPECT_NE(a->clip, nullptr) << path << ": sound of " << a->name;
                }
            }
            for (const auto& m : track->markers) {
                const auto* op = Engine::TypeRegistry::FindOperation(*controller, m.operation);
                ASSERT_NE(op, nullptr) << path << ": " << m.operation;
                // A marker with an argument needs an operation that takes a string, such as
                // ChangeZumbelSortingLayer; one without needs an operation that takes nothing,
                // such as MoveZumbelAnimation.
                EXPECT_EQ(op->argument,
                          m.argument ? Engine::ArgumentKind::String : Engine::ArgumentKind::None)
                    << path << ": " << m.operation;
            }
        }
    }
}

}  // namespace
