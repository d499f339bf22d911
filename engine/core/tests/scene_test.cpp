// Scene loads and unloads, objects kept across loads, the frame order and time.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/scene.h"
#include "engine/testing/harness.h"

using namespace Engine;

namespace {

// Tests of scene loading, time and the frame loop, which advance only when the harness steps a
// frame, so asynchronous work finishes at a known point. SetUp installs a build list of three
// scenes with empty paths, and a test then requests loads from SceneManager, steps frames and
// looks at the operation, the events and the surviving objects. Probe counts destroyed components
// in a static, because an instance's own count would be gone with it.
class Probe : public Component {
public:
    int destroyed = 0;
    static inline int destroyedCount = 0;
    void OnDestroy() override { ++destroyedCount; }
};

class SceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Pairs of name and data path. The position in the list is the build index, so Extra has
        // index 2.
        SceneManager::SetBuildList({{"InitScene", ""}, {"MainMenu", ""}, {"Extra", ""}});
        // The static count outlives a test, so each one starts it again from zero.
        Probe::destroyedCount = 0;
    }
    Testing::Harness harness;
};

TEST_F(SceneTest, UnknownSceneFailsAtOnceWithAClearError) {
    auto op = SceneManager::LoadSceneAsync("NoSuchScene");
    EXPECT_EQ(op, nullptr);
    EXPECT_TRUE(harness.LogContains(LogLevel::Error, "'NoSuchScene'")) << harness.LogText();
    EXPECT_FALSE(SceneManager::LoadScene("NoSuchScene").IsValid());
}

// The program starts in the build list's first scene: a list that cannot give one is an
// error that names the file, and the list in use stays as it was.
TEST_F(SceneTest, BuildListWithoutAUsableFirstSceneIsRefusedNamingTheFile) {
    // Each pair is the text of a build file and the words its error must contain.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {R"({"scenes":[]})", "has no scenes"},
        {R"({"scenes":[{"name":"","path":"x.json"}]})", "scene 0 has no name"},
        {R"({"scenes":{}})", "is unreadable"},
        {R"({"other":[]})", "is unreadable"},
    };
    const std::string file = (Testing::TempDir() / "build.json").string();
    for (const auto& [text, problem] : cases) {
        // Opening the stream truncates the previous case, and the temporary closes here, before
        // LoadBuildList reads the file.
        std::ofstream(file) << text;
        // Two cases expect the same words, so an old entry left in the log could pass for a new
        // one.
        harness.ClearLog();
        EXPECT_FALSE(SceneManager::LoadBuildList(file)) << text;
        EXPECT_TRUE(harness.LogContains(LogLevel::Error, file)) << text << "\n" << harness.LogText();
        EXPECT_TRUE(harness.LogContains(LogLevel::Error, problem)) << text << "\n" << harness.LogText();
        // The three scenes are those from SetUp.
        ASSERT_EQ(SceneManager::BuildList().size(), 3u) << "the list in use is kept for " << text;
    }
}

TEST_F(SceneTest, LoadHeldBelowCompletionUntilActivationIsAllowed) {
    SceneManager::LoadScene("InitScene");
    auto op = SceneManager::LoadSceneAsync("MainMenu");
    ASSERT_NE(op, nullptr);
    // Set before any frame is stepped, or the load could activate first.
    op->allowSceneActivation = false;
    bool completed = false;
    op->OnCompleted([&](AsyncOperation&) { completed = true; });
    harness.StepFrames(10);
    // 0.9 is where a held load waits, however many frames pass; the last tenth comes with
    // activation.
    EXPECT_FLOAT_EQ(op->progress(), 0.9f);
    EXPECT_FALSE(op->isDone());
    EXPECT_EQ(SceneManager::GetActiveScene().name(), "InitScene");

    op->allowSceneActivation = true;
    // One frame is enough, since all but activation is already done.
    harness.StepFrames(1);
    EXPECT_TRUE(op->isDone());
    EXPECT_TRUE(completed);
    EXPECT_FLOAT_EQ(op->progress(), 1.f);
    EXPECT_EQ(SceneManager::GetActiveScene().name(), "MainMenu");
    EXPECT_FALSE(SceneManager::GetSceneByName("InitScene").IsValid()) << "a single load unloads the others";
}

TEST_F(SceneTest, ObjectKeptAcrossSceneLoadWhileSceneObjectsDie) {
    SceneManager::LoadScene("InitScene");
    auto* kept = GameObject::Create("Kept");
    kept->AddComponent<Probe>();
    GameObject::DontDestroyOnLoad(kept);
    auto* local = GameObject::Create("Local");
    local->AddComponent<Probe>();
    // A handle turns false once its object is destroyed, whereas the raw pointer would dangle.
    Handle<GameObject> keptHandle(kept), localHandle(local);

    SceneManager::LoadSceneAsync("MainMenu");
    harness.StepFrames(2);
    EXPECT_EQ(SceneManager::GetActiveScene().name(), "MainMenu");
    EXPECT_TRUE(keptHandle);
    EXPECT_FALSE(localHandle);
    // Both objects carry a Probe, so a count of 1 means that just the local one died.
    EXPECT_EQ(Probe::destroyedCount, 1);
    EXPECT_EQ(GameObject::Find("Kept"), kept);
}

TEST_F(SceneTest, AdditiveLoadsEmptyScenesAndUnloadEvents) {
    SceneManager::LoadScene("InitScene");
    std::vector<std::string> events;
    // Subscribed after InitScene is loaded, so that load leaves no entry in the events.
    SceneManager::sceneLoaded.Add([&](Scene s, LoadSceneMode) { events.push_back("loaded " + s.name()); });
    SceneManager::sceneUnloaded.Add([&](Scene s) { events.push_back("unloaded " + s.name()); });
    SceneManager::activeSceneChanged.Add([&](Scene, Scene s) { events.push_back("active " + s.name()); });

    auto add = SceneManager::LoadSceneAsync("Extra", LoadSceneMode::Additive);
    harness.StepFrames(2);
    ASSERT_TRUE(add->isDone());
    // InitScene and Extra.
    EXPECT_EQ(SceneManager::sceneCount(), 2);
    EXPECT_EQ(SceneManager::GetActiveScene().name(), "InitScene")
        << "an additive load keeps the active scene";
    EXPECT_EQ(SceneManager::GetSceneByName("Extra").buildIndex(), 2);

    Scene hidden = SceneManager::CreateScene("HiddenMenu");
    EXPECT_TRUE(hidden.IsValid());
    EXPECT_FALSE(SceneManager::CreateScene("HiddenMenu").IsValid()) << "names are unique";
    EXPECT_TRUE(SceneManager::SetActiveScene(hidden));
    auto* inHidden = GameObject::Create("InHidden");
    // New objects go into the active scene, which is now HiddenMenu and no longer InitScene.
    EXPECT_EQ(inHidden->scene(), hidden.data());

    auto unload = SceneManager::UnloadSceneAsync(SceneManager::GetSceneByName("Extra"));
    ASSERT_NE(unload, nullptr);
    harness.StepFrames(1);
    EXPECT_TRUE(unload->isDone());
    // Still two: HiddenMenu came and Extra went.
    EXPECT_EQ(SceneManager::sceneCount(), 2);
    std::string all;
    for (auto& e : events) all += e + "; ";
    // Comparing the whole string checks the order and also that nothing else fired: no "active
    // Extra" for the additive load, and no second "loaded HiddenMenu" for the refused duplicate.
    EXPECT_EQ(all, "loaded Extra; loaded HiddenMenu; active HiddenMenu; unloaded Extra; ");
}

TEST_F(SceneTest, ScaledTimeStandsStillAtTimeScaleZeroAndFixedStepsFollowIt) {
    int fixedSteps = 0;
    Runtime::AddTestPhaseHandler(FramePhase::FixedStep, [&] { ++fixedSteps; });
    Time::SetFixedDeltaTime(0.02f);
    harness.StepFrame(0.1);
    // 0.1 s of scaled time divided into steps of 0.02 s gives 5.
    EXPECT_EQ(fixedSteps, 5);
    EXPECT_NEAR(Time::time(), 0.1f, 1e-6f);
    Time::SetTimeScale(0);
    harness.StepFrame(0.1);
    EXPECT_EQ(fixedSteps, 5) << "no fixed steps while scaled time stands still";
    EXPECT_NEAR(Time::time(), 0.1f, 1e-6f);
    // Unscaled time counts both frames, 0.1 + 0.1, while scaled time keeps the first alone.
    EXPECT_NEAR(Time::unscaledTime(), 0.2f, 1e-6f);
    EXPECT_FLOAT_EQ(Time::deltaTime(), 0.f);
    EXPECT_NEAR(Time::unscaledDeltaTime(), 0.1f, 1e-6f);
    harness.StepFrame(5.0);
    EXPECT_NEAR(Time::unscaledDeltaTime(), Time::maximumDeltaTime(), 1e-6f) << "a long stall is clamped";
    // The clamp applies to the delta; the measured duration keeps the full 5 seconds.
    EXPECT_FLOAT_EQ(Time::lastFrameDuration(), 5.f);
    EXPECT_EQ(Time::frameCount(), 3);
}

TEST_F(SceneTest, FramePhasesRunInTheWrittenOrder) {
    std::string order;
    struct Updater : Component {
        std::string* out;
        void Update() override { *out += "update "; }
        void LateUpdate() override { *out += "late "; }
        void FixedUpdate() override { *out += "fixedupdate "; }
    };
    auto* u = GameObject::Create("U")->AddComponent<Updater>();
    // Must be set before the first frame, because the callbacks write through this pointer.
    u->out = &order;
    const std::pair<FramePhase, const char*> phases[] = {{FramePhase::Input, "input "},
                                                         {FramePhase::FixedStep, "physics "},
                                                         {FramePhase::AfterFixedUpdate, "afterfixed "},
                                                         {FramePhase::Routines, "routines "},
                                                         {FramePhase::Tweens, "tweens "},
                                                         {FramePhase::Render, "render "},
                                                         {FramePhase::EndOfFrame, "endofframe "}};
    // The handlers run after this loop has ended, so each captures its own copy of the name; order
    // is captured by reference and outlives the step.
    for (auto [phase, name] : phases)
        Runtime::AddTestPhaseHandler(phase, [&order, name = name] { order += name; });
    Time::SetFixedDeltaTime(0.02f);
    // Exactly one fixed step long, so the fixed phases show up once each in the string.
    harness.StepFrame(0.02);
    // The handlers mark the phases and Updater marks the component callbacks, so the string shows
    // how they interleave: the FixedStep handler comes before FixedUpdate, and LateUpdate falls
    // between Tweens and Render.
    EXPECT_EQ(order, "input physics fixedupdate afterfixed update routines tweens late render endofframe ");
}

}  // namespace
