// Animation state machines loaded from scene data: parameters switching states, state
// lengths, keyed properties of children, layers, events calling their bound operation,
// and the clock they follow; and the delayed call by name.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/anim/anim_module.h"
#include "engine/anim/animator.h"
#include "engine/anim/invoke.h"
#include "engine/core/scenedata.h"
#include "engine/core/time.h"
#include "engine/core/typeregistry.h"
#include "engine/render/render_types.h"
#include "engine/render/sprite_renderer.h"
#include "engine/testing/harness.h"

namespace Engine {
namespace {

// Builds a door from JSON and checks how an Animator moves the objects below it while a fixed
// clock advances. The fixture registers the types, loads the text into the active scene and keeps
// pointers to the parts. A test then sets parameters or calls Play, runs frames through Step, and
// reads the result from the child transforms, the renderer or the bell's counters. The type
// registry and the time scale are static state, so the fixture resets the first around each test,
// and a test that changes the second sets it back to 1.
const std::string kData = (std::filesystem::path(__FILE__).parent_path() / "data").string();

// The receiver of animation events and delayed calls.
class Bell : public Component {
    ENGINE_COMPONENT(Bell)
    void Ring() {
        ++rings;
        ++allRings;
    }
    // Registered for the sake of its int parameter: the delayed call by name has to refuse it,
    // since it has no argument to pass.
    void Chime(int) {}
    int rings = 0;
    // Counts over all bells and belongs to none, so it can still be read after the door and its
    // Bell are destroyed.
    static inline int allRings = 0;
};

// A door: "Closed" (still), "Open" (the leaf turns to 90 over 0.5 s, holds), "Wave" on
// layer 1 (the knob grows), with bool "Opened", trigger "Slam", and an event at 0.25 s of
// "Open" ringing the bell.
constexpr const char* kDoor = R"({"objects": [{"id": 1, "name": "Door", "components": [
  {"type": "Bell", "id": 2},
  {"type": "Animator", "fields": {
    "parameters": [{"name": "Opened", "type": "Bool"}, {"name": "Slam", "type": "Trigger"}],
    "layers": [
      {"name": "Base", "defaultState": "Closed",
       "states": [
         {"name": "Closed", "length": 1,
          "curves": [{"path": "Leaf", "property": "Rotation", "times": [0], "floats": [0]}]},
         {"name": "Open", "length": 0.5, "speed": 0.5, "loop": false,
          "curves": [{"path": "Leaf", "property": "Rotation", "times": [0, 0.5], "floats": [0, 90]},
                     {"path": "Leaf/Sign", "property": "Active", "times": [0, 0.25], "bools": [false, true]},
                     {"path": "Leaf", "property": "Color", "times": [0, 0.5],
                      "colors": [[1, 1, 1, 1], [1, 0, 0, 1]]}]}],
       "transitions": [
         {"from": "Closed", "to": "Open", "conditions": [{"parameter": "Opened", "mode": "If"}]},
         {"from": "Open", "to": "Closed", "conditions": [{"parameter": "Opened", "mode": "IfNot"}]},
         {"from": "Any", "to": "Closed", "conditions": [{"parameter": "Slam"}]}]},
      {"name": "Knob", "weight": 0.5, "defaultState": "Wave",
       "states": [{"name": "Wave", "length": 1,
                   "curves": [{"path": "Knob", "property": "Scale", "times": [0],
                               "vectors": [[3, 3, 1]]}]}]}],
    "events": [{"layer": 0, "state": "Open", "time": 0.25,
                "onEvent": [{"target": {"ref": 2}, "operation": "Ring"}]}]}}],
  "children": [
    {"name": "Leaf", "components": [{"type": "SpriteRenderer"}],
     "children": [{"name": "Sign"}]},
    {"name": "Knob"}]}]})";

// The loaded scene owns the door and its parts; the raw pointers here are good until a test
// destroys the door. Nothing after that point may go through them.
class AnimatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        harness.UseAssets(kData);
        // Registration has to come before the load: the scene text names "Bell", "Animator" and
        // the operation "Ring" as strings, which are looked up in the registry.
        TypeRegistry::Reset();
        RegisterCoreTypes();
        RegisterRenderTypes();
        RegisterAnimTypes();
        TypeRegistry::Register<Bell>();
        TypeRegistry::RegisterOperation<Bell>("Ring", &Bell::Ring);
        TypeRegistry::RegisterOperation<Bell>("Chime", &Bell::Chime);
        Scene scene = SceneManager::CreateScene("Door");
        SceneManager::SetActiveScene(scene);
        std::string error;
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs on a
        // half-loaded door.
        ASSERT_TRUE(SceneFile::LoadTextInto(kDoor, "Scenes/Door.json", scene, error)) << error;
        door = harness.Find("Door");
        animator = door->GetComponent<Animator>();
        bell = door->GetComponent<Bell>();
        leaf = door->transform()->Find("Leaf");
        ASSERT_TRUE(animator && bell && leaf);
    }
    void TearDown() override { TypeRegistry::Reset(); }

    // Frames of 1/32 s add up exactly.
    void Step(float seconds) { harness.StepFrames(static_cast<int>(seconds * 32 + 0.5f)); }

    // 1/32 is a power of two and therefore exact in binary, so sums of frames carry no rounding
    // error and checks can sit right on a key's time.
    Testing::Harness harness{1.0 / 32};
    GameObject* door = nullptr;
    Animator* animator = nullptr;
    Bell* bell = nullptr;
    Transform* leaf = nullptr;
};

TEST_F(AnimatorTest, ParametersSwitchStatesAndTriggersAreConsumed) {
    Step(0.125);
    EXPECT_TRUE(animator->IsInState("Closed")) << "the default state";
    animator->SetBool("Opened", true);
    Step(0.5);
    EXPECT_TRUE(animator->IsInState("Open"));
    // At half speed, 0.5 s (the frame of the switch plays too) is half of the clip.
    EXPECT_NEAR(leaf->localEulerAngles().z, 45, 1e-3f);
    EXPECT_TRUE(leaf->Find("Sign")->gameObject()->activeSelf()) << "the Active key at 0.25 s of the clip";

    // Opened stays on while Slam fires, which is why Open comes back one frame later. The steps
    // here are single frames (0.03125 x 32 = 1) because two frames would already run both
    // transitions and hide the visit to Closed.
    animator->SetTrigger("Slam");
    Step(0.03125);
    EXPECT_TRUE(animator->IsInState("Closed")) << "the trigger's transition from any state";
    EXPECT_NEAR(leaf->localEulerAngles().z, 0, 1e-3f);
    Step(0.03125);
    EXPECT_TRUE(animator->IsInState("Open")) << "one transition a step: Opened is still true";
    Step(0.0625);
    EXPECT_TRUE(animator->IsInState("Open")) << "the trigger was consumed, so Any does not fire again";
    animator->SetBool("Opened", false);
    Step(0.0625);
    EXPECT_TRUE(animator->IsInState("Closed")) << "Opened off leads back to Closed";

    animator->SetBool("Opened", true);
    // 3 s at speed 0.5 is 1.5 s of clip, three times its length of 0.5 s. Had it looped, the leaf
    // would not be sure to rest on the key of 90 degrees.
    Step(3);
    EXPECT_NEAR(leaf->localEulerAngles().z, 90, 1e-3f) << "a clip without loop holds its last key";
    EXPECT_EQ(leaf->GetComponent<SpriteRenderer>()->color, (Color{1, 0, 0, 1}));
}

TEST_F(AnimatorTest, RestsOnlyAtTheEndOfStatesThatDoNotLoop) {
    Step(0.125);
    EXPECT_FALSE(animator->Resting()) << "looping states play on";
    // Both loops take references, so the flag changes in the animator's own states; copies would
    // leave them looping.
    for (AnimatorLayer& layer : animator->layers)
        for (AnimatorState& state : layer.states) state.loop = false;
    EXPECT_FALSE(animator->Resting()) << "Closed lasts 1 s";
    // With the 0.125 s from before this makes 1.125 s, past the 1 s that both Closed and Wave
    // last.
    Step(1);
    EXPECT_TRUE(animator->Resting()) << "every layer holds the end of a state";
    animator->SetBool("Opened", true);
    Step(0.5);
    EXPECT_FALSE(animator->Resting()) << "Open plays for 1 s at half speed";
    // 0.5 + 0.625 = 1.125 s, again just past the end, as Open needs 0.5 / 0.5 = 1 s.
    Step(0.625);
    EXPECT_TRUE(animator->Resting()) << "Open holds its last key";
    animator->layers[0].transitions.push_back({.from = "Open", .to = "Closed", .hasExitTime = true});
    EXPECT_FALSE(animator->Resting()) << "a transition on exit time may fire without a parameter change";
}

TEST_F(AnimatorTest, StateLengthsAndPlayAtANormalizedTime) {
    EXPECT_FLOAT_EQ(animator->StateLength("Open"), 1.f) << "0.5 s of clip at half speed";
    EXPECT_FLOAT_EQ(animator->StateLength("Closed"), 1.f);
    EXPECT_FLOAT_EQ(animator->StateLength("Wave", 1), 1.f);
    // The arguments are state, layer and normalized time: 0.5 of a 0.5 s clip is 0.25 s, half way
    // to 90 degrees. No frame runs before the check, so Play itself has to apply the pose.
    animator->Play("Open", 0, 0.5f);
    EXPECT_NEAR(leaf->localEulerAngles().z, 45, 1e-3f) << "the pose shows at once";
    EXPECT_NEAR(animator->CurrentNormalizedTime(), 0.5f, 1e-4f);

    harness.ClearLog();
    animator->Play("Flying");
    animator->SetBool("Shut", true);
    EXPECT_FLOAT_EQ(animator->StateLength("Flying"), 0.f);
    EXPECT_TRUE(animator->IsInState("Open")) << "an unknown state changes nothing";
    for (const char* name : {"'Flying'", "'Shut'"})
        EXPECT_TRUE(harness.LogContains(LogLevel::Warning, name)) << name << "\n" << harness.LogText();
}

// A cross-fade starts the new state from its beginning and blends it in over the old one.
TEST_F(AnimatorTest, CrossFadeBlendsTheNewStateInOverItsSeconds) {
    Step(0.125);
    animator->SetBool("Opened", true);  // so that Open does not lead straight back
    animator->CrossFade("Open", 0.5f);
    EXPECT_TRUE(animator->IsInState("Open")) << "the new state is the current one at once";
    EXPECT_FALSE(animator->Resting()) << "a cross-fade runs";
    Step(0.25);
    // 0.125 s of the clip at half speed is 22.5 degrees, at half weight over Closed's 0.
    EXPECT_NEAR(leaf->localEulerAngles().z, 11.25f, 1e-3f);
    Step(0.25);
    EXPECT_NEAR(leaf->localEulerAngles().z, 45, 1e-3f) << "the fade is over: Open alone, at 0.25 s";
    EXPECT_NEAR(animator->CurrentNormalizedTime(), 0.5f, 1e-4f);

    harness.ClearLog();
    animator->CrossFade("Flying", 0.5f);
    EXPECT_TRUE(animator->IsInState("Open")) << "an unknown state changes nothing";
    EXPECT_TRUE(harness.LogContains(LogLevel::Warning, "CrossFade: no state 'Flying'")) << harness.LogText();
}

TEST_F(AnimatorTest, AnEventCallsItsBoundOperationOncePerPass) {
    animator->SetBool("Opened", true);
    Step(1);
    EXPECT_EQ(bell->rings, 1) << "0.25 s of clip at half speed is passed once";
    // At half speed one pass takes 1 s, so a looping clip would reach the event again about 1.5 s
    // and 2.5 s after the start, and the count would be 3.
    Step(2);
    EXPECT_EQ(bell->rings, 1) << "a clip without loop passes it only once";
    animator->Play("Open");
    // Play starts from the beginning, and 0.75 s at half speed is 0.375 s of clip, past the event
    // at 0.25 s.
    Step(0.75);
    EXPECT_EQ(bell->rings, 2) << "playing the state again passes it again";
}

TEST_F(AnimatorTest, UpperLayersBlendByWeight) {
    Transform* knob = door->transform()->Find("Knob");
    // Four frames, not one, show that the blend starts from the base value of 1 each time.
    // Blending over its own last result would climb through 2, 2.5 and 2.75 to 2.875.
    Step(0.125);
    EXPECT_NEAR(knob->localScale().x, 2, 1e-3f) << "half way from 1 to 3 at weight 0.5, every frame";
    animator->SetLayerWeight(1, 1);
    Step(0.0625);
    EXPECT_NEAR(knob->localScale().x, 3, 1e-3f);
}

TEST_F(AnimatorTest, StatesAddedInCodeAfterTheFirstStepAreBound) {
    // This first step makes the animator bind its states and parameters, so the additions below
    // arrive after that binding and need a new one.
    Step(0.0625);
    AnimatorState spin;
    spin.name = "Spin";
    spin.curves.push_back(
        {.path = "Leaf", .property = AnimatedProperty::Rotation, .times = {0, 1}, .floats = {0, 360}});
    animator->layers[0].states.push_back(spin);
    animator->parameters.push_back({.name = "Fast", .type = ParameterType::Bool, .defaultValue = true});
    animator->SetBool("Opened", true);
    // The base layer is in Spin by the time the next frame runs, so Opened cannot lead from Closed
    // to Open. From Spin only the Any transition on Slam applies, and Slam is not set.
    animator->Play("Spin");
    Step(0.25);
    EXPECT_TRUE(animator->IsInState("Spin"));
    EXPECT_NEAR(leaf->localEulerAngles().z, 90, 1e-3f);
    EXPECT_TRUE(animator->GetBool("Opened")) << "a parameter keeps its value over the new binding";
    EXPECT_TRUE(animator->GetBool("Fast")) << "a new one starts at its default";
}

TEST_F(AnimatorTest, StandsStillWhilePausedUnlessUnscaled) {
    animator->SetBool("Opened", true);
    Step(0.0625);
    float before = animator->CurrentNormalizedTime();
    Time::SetTimeScale(0);
    Step(0.5);
    EXPECT_FLOAT_EQ(animator->CurrentNormalizedTime(), before);
    animator->updateMode = AnimatorUpdateMode::UnscaledTime;
    Step(0.5);
    // 0.5 s at half speed is 0.25 s of clip, or 0.5 in normalized time. Starting from 0.0625 that
    // gives about 0.56, still short of the end, so the clip's hold does not cut the gain.
    EXPECT_GT(animator->CurrentNormalizedTime(), before + 0.4f);
    Time::SetTimeScale(1);
}

TEST_F(AnimatorTest, DelayedCallsByNameRunOnScaledTimeAndDieWithTheirOwner) {
    EXPECT_TRUE(Invoke(*bell, "Ring", 0.5f));
    EXPECT_TRUE(IsInvoking(*bell, "Ring"));
    EXPECT_TRUE(IsInvoking(*bell));
    // Fifteen frames, one short of the 0.5 s delay. The single frame after the pause is the
    // sixteenth and makes the call due.
    Step(0.46875);
    EXPECT_EQ(bell->rings, 0);
    Time::SetTimeScale(0);
    Step(1);
    EXPECT_EQ(bell->rings, 0) << "scaled time stands still while paused";
    Time::SetTimeScale(1);
    Step(0.03125);
    EXPECT_EQ(bell->rings, 1);
    EXPECT_FALSE(IsInvoking(*bell));

    Invoke(*bell, "Ring", 0.1f);
    Invoke(*bell, "Ring", 0.2f);
    // Two calls of the same name are waiting, and one cancel has to remove both; the 0.5 s that
    // follows is longer than either delay.
    CancelInvoke(*bell, "Ring");
    EXPECT_FALSE(IsInvoking(*bell, "Ring"));
    Step(0.5);
    EXPECT_EQ(bell->rings, 1) << "cancelled calls do not run";

    harness.ClearLog();
    EXPECT_FALSE(Invoke(*bell, "Ding", 0.1f));
    EXPECT_FALSE(Invoke(*bell, "Chime", 0.1f)) << "an operation that takes an argument is refused";
    EXPECT_TRUE(harness.LogContains(LogLevel::Warning, "Bell has no operation 'Ding'"));

    Invoke(*bell, "Ring", 0.1f);
    // Read before the door goes, because afterwards bell no longer points to a living object. The
    // step of 0.5 s outlasts the delay of 0.1 s, so a call that survived its owner would show in
    // the count.
    const int before = Bell::allRings;
    Object::Destroy(door);
    Step(0.5);
    EXPECT_FALSE(harness.Find("Door"));
    EXPECT_EQ(Bell::allRings, before) << "the call went with its owner";
}

}  // namespace
}  // namespace Engine
