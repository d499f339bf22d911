// The stage chain on the framework's test boot: stages run one at a time in their order on
// the controller's object, and the last one's completion switches scenes with the fade.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/scene.h"
#include "framework/scenes/scene_loader.h"
#include "framework/testing/test_boot.h"
#include "game/toolkit/stage_sequencer.h"

namespace Game::Taxi {
namespace {

using Kormo::SceneManagement::SceneLoaderBase;

// A stage that notes when it runs and waits for the test to complete it.
class NotedStage : public StageBase {
public:
    // The name is noted after the base has run, so the list gives the order in which stages were
    // started.
    void Run(SceneController* c) override {
        StageBase::Run(c);
        if (log) log->push_back(name);
    }
    std::string name;
    // Borrowed from the fixture; null means the run is not noted.
    std::vector<std::string>* log = nullptr;
};

Kormo::Testing::TestBootDef Boot() {
    Kormo::Testing::TestBootDef def;
    // SchoolRoom has to be in the list because Chain names it as the scene to load.
    def.buildList = {{"InitScene", ""}, {"TaxiStreet", ""}, {"SchoolRoom", ""}};
    def.afterFirstScene = false;
    return def;
}

class StageChain : public ::testing::Test {
protected:
    // The controller and the named stages on one object, the stages in the given order.
    SceneController* Chain(const std::vector<std::string>& names, float fade) {
        Engine::GameObject* o = Engine::GameObject::Create("Scene Controller");
        // Kept inactive until the fields and all stages are in place, so the controller does not
        // start on half a chain.
        o->SetActive(false);
        auto* controller = o->AddComponent<SceneController>();
        controller->sceneToLoad = "SchoolRoom";
        controller->fadeDuration = fade;
        for (const std::string& name : names) {
            auto* stage = o->AddComponent<NotedStage>();
            stage->name = name;
            stage->log = &runs;
            stages.push_back(stage);
        }
        o->SetActive(true);
        return controller;
    }

    // Names of the enabled stages in chain order, which lets one comparison check both which stage
    // is on and that no other is.
    std::vector<std::string> Enabled() const {
        std::vector<std::string> out;
        for (NotedStage* s : stages)
            if (s->enabled()) out.push_back(s->name);
        return out;
    }

    Kormo::Testing::TestBoot boot{Boot()};
    // In chain order, so an index here is the number the controller logs for a stage.
    std::vector<NotedStage*> stages;
    std::vector<std::string> runs;
};

TEST_F(StageChain, ThreeStagesOneAtATimeThenTheSceneSwitchWithItsFade) {
    ASSERT_TRUE(boot.booted());
    Chain({"drive", "pick up", "deliver"}, 1.0f);
    EXPECT_TRUE(Enabled().empty()) << "every stage waits disabled until it runs";
    boot.harness().StepFrames(1);
    EXPECT_EQ(runs, (std::vector<std::string>{"drive"})) << "the first stage runs before the first frame";
    EXPECT_EQ(Enabled(), (std::vector<std::string>{"drive"}));
    EXPECT_TRUE(stages[0]->IsValid());
    EXPECT_FALSE(stages[1]->IsValid());

    // Complete hands over within the call: no frame is stepped before the next stage is found
    // enabled.
    stages[0]->Complete();
    EXPECT_EQ(Enabled(), (std::vector<std::string>{"pick up"})) << "one stage enabled at a time";
    stages[1]->Complete();
    EXPECT_EQ(Enabled(), (std::vector<std::string>{"deliver"}));
    EXPECT_FALSE(SceneLoaderBase::IsLoadingLevel()) << "no switch while a stage runs";
    stages[2]->Complete();
    EXPECT_TRUE(Enabled().empty());
    EXPECT_EQ(runs, (std::vector<std::string>{"drive", "pick up", "deliver"}));

    ASSERT_TRUE(SceneLoaderBase::IsLoadingLevel()) << "the last completion switches scenes";
    EXPECT_EQ(SceneLoaderBase::CurrentTransition()->target_scene(), "SchoolRoom");
    const int frames = boot.FinishTransition();
    EXPECT_EQ(SceneLoaderBase::GetCurrentSceneName(), "SchoolRoom");
    // 1.0 s times 60 frames a second gives 60 as the lower bound; the loading itself may add more.
    EXPECT_GE(frames, 60) << "the switch takes at least the one-second fade at 60 frames a second";
}

TEST_F(StageChain, WithoutStagesTheSceneLoadsBeforeTheFirstFrame) {
    ASSERT_TRUE(boot.booted());
    // With nothing to wait for, one frame is enough to reach the switch.
    Chain({}, 0.1f);
    boot.harness().StepFrames(1);
    ASSERT_TRUE(SceneLoaderBase::IsLoadingLevel());
    EXPECT_EQ(SceneLoaderBase::CurrentTransition()->target_scene(), "SchoolRoom");
    const int frames = boot.FinishTransition();
    EXPECT_EQ(SceneLoaderBase::GetCurrentSceneName(), "SchoolRoom");
    // A 0.1 s fade is about 6 frames, so 60 leaves wide room for the rest of the switch.
    EXPECT_LT(frames, 60) << "a short fade makes a short switch";
}

TEST_F(StageChain, ADestroyedStageIsPassedOver) {
    ASSERT_TRUE(boot.booted());
    Chain({"one", "two", "three"}, 0.1f);
    boot.harness().StepFrames(1);
    // DestroyImmediate removes the stage at once, before Complete looks for the next one.
    Engine::Object::DestroyImmediate(stages[1]);
    stages[0]->Complete();
    EXPECT_EQ(runs, (std::vector<std::string>{"one", "three"}));
    // Stages are counted from 0, so the gap left by "two" is reported as stage 1.
    EXPECT_TRUE(boot.harness().LogContains("stage 1 is gone")) << boot.harness().LogText();
}

}  // namespace
}  // namespace Game::Taxi
