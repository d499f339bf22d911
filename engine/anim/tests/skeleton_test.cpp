// The skeleton runtime on a small rig (tests/data/Resources/Skeletons/Rig.json): poses by
// bone world transforms, track entries and their events, queueing, skins, setup pose,
// unknown names, the bone follower, drawing, the time until the pose next changes, and broken
// skeleton files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>

#include "engine/anim/anim_module.h"
#include "engine/anim/skeleton.h"
#include "engine/core/scenedata.h"
#include "engine/core/time.h"
#include "engine/core/typeregistry.h"
#include "engine/render/camera.h"
#include "engine/render/render_types.h"
#include "engine/render/renderer.h"
#include "engine/render/sprite_renderer.h"
#include "engine/testing/harness.h"

namespace Engine {
namespace {

// Plays clips on small rigs and checks bone transforms, callbacks, drawing and how long the pose
// will hold. The SkeletonTest cases share a skeleton loaded from an asset and run whole frames of
// 1/32 s, so that every part of a frame takes its turn. The SkeletonDue cases parse a rig from
// text and call Advance directly, which lets them ask for the time to the next change at chosen
// moments. SkeletonPoses compares skeletons frame by frame at 60 frames a second. Tests that
// change the static time scale or type registry put them back before they end.
const std::string kData = (std::filesystem::path(__FILE__).parent_path() / "data").string();

// The kid belongs to its scene object and is held here as a plain pointer. It stands at x = 1,
// away from the origin, so that world positions differ from positions within the skeleton and a
// mix-up of the two would show.
class SkeletonTest : public ::testing::Test {
protected:
    void SetUp() override {
        harness.UseAssets(kData);
        GameObject* o = GameObject::Create("Kid");
        o->transform()->SetPosition({1, 0, 0});
        kid = o->AddComponent<SkeletonAnimation>();
        kid->SetSkeletonDataAsset("Skeletons/Rig");
        // Tests use the skeleton data without looking at it first, so a failed load stops them
        // here, with the log as the reason.
        ASSERT_NE(kid->skeletonData(), nullptr) << harness.LogText();
    }

    // A window on the test video driver and a camera framing the kid; false when no window opens.
    static bool OpenWindowOnTheKid() {
        // Vertical sync is off, so that frames need not wait for a display.
        if (!Renderer::Init({.headless = false, .width = 160, .height = 160, .vsync = false})) return false;
        GameObject* cam = GameObject::Create("Camera");
        cam->transform()->SetPosition({1, 0.8f, -10});
        cam->AddComponent<Camera>()->orthographicSize = 0.8f;
        return true;
    }

    // Frames of 1/32 s add up exactly, so loop ends fall on frame boundaries.
    void Step(float seconds) { harness.StepFrames(static_cast<int>(seconds * 32 + 0.5f)); }

    Testing::Harness harness{1.0 / 32};
    SkeletonAnimation* kid = nullptr;
};

// Compares x and y within 1e-3 and takes no account of z, which is why the expected values simply
// give 0 there.
void ExpectNear(Vector3 actual, Vector3 expected, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-3f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-3f) << what;
}

TEST_F(SkeletonTest, PoseAtAQuarterSecondFollowsKeysAndCurves) {
    kid->SetAnimation(0, "wave", true);
    Step(0.25);
    // arm: linear 0 -> 90 over 0.5 s; torso: stepped, so still at setup; head: InQuad scale.
    EXPECT_NEAR(kid->BoneWorldRotation("arm"), 45, 1e-2f);
    ExpectNear(kid->BoneWorldPosition("torso"), {1, 0.1f, 0}, "the stepped torso key holds its first value");
    ExpectNear(kid->BoneWorldPosition("arm"), {1.2f, 0.7f, 0}, "the arm sits on the torso");
    // The hand sits 0.6 along the arm. At 45 degrees that is 0.6 x 0.7071 = 0.424 in both x and y,
    // so the hand is expected near (1.624, 1.124).
    const float r = 0.6f * std::sqrt(0.5f);
    ExpectNear(kid->BoneWorldPosition("hand"), {1.2f + r, 0.7f + r, 0}, "the hand turns with its parent");
    // The head's scale reaches 1 + InQuad(0.5) = 1.25: a child 1 unit up would sit 1.25 up.
    Matrix4x4 head = kid->BoneWorldMatrix(kid->skeletonData()->FindBone("head"));
    // MultiplyVector turns and scales a direction without adding the bone's position, so the
    // result is the scale alone.
    EXPECT_NEAR(head.MultiplyVector({0, 1, 0}).y, 1.25f, 1e-3f);
    EXPECT_EQ(kid->SlotAttachment("face"), "face") << "the attachment key at 0.5 s is not reached";

    // 0.3 x 32 = 9.6 rounds to 10 frames, or 0.3125 s. Together with the first 0.25 s that is
    // 0.5625 s, past the keys at 0.5 s.
    Step(0.3);
    ExpectNear(kid->BoneWorldPosition("torso"), {1, 0.3f, 0}, "past the stepped key the torso moved up");
    EXPECT_EQ(kid->SlotAttachment("face"), "grin");
}

TEST_F(SkeletonTest, CompletesOncePerLoopAndFiresEventsEachLoop) {
    // The entry returned here is kept and asked again at the end of the test, after "jump" has
    // replaced it on the track.
    auto entry = kid->SetAnimation(0, "wave", true);
    ASSERT_TRUE(entry);
    int completions = 0, claps = 0;
    entry->Complete.Add([&](TrackEntry&) { ++completions; });
    entry->EventFired.Add([&](TrackEntry&, std::string_view name) { claps += name == "clap"; });
    // Thirty frames, two short of the loop's end. The whole seconds added below keep the clock at
    // that place in the loop, so each adds exactly one completion and one clap.
    Step(0.9375);
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(claps, 1);
    Step(1.0);
    EXPECT_EQ(completions, 1) << "one loop of 1 s was completed by 1.95 s";
    EXPECT_EQ(claps, 2);
    Step(1.0);
    EXPECT_EQ(completions, 2);

    auto once = kid->SetAnimation(0, "jump", false);
    int jumpCompletions = 0;
    bool ended = false;
    once->Complete.Add([&](TrackEntry&) { ++jumpCompletions; });
    entry->End.Add([&](TrackEntry&) { ended = true; });
    // 2 s is four times the 0.5 s that "jump" lasts, so a clip that looped, or completed again
    // while holding, would count more than one.
    Step(2);
    EXPECT_EQ(jumpCompletions, 1) << "an entry without loop completes once and holds its last pose";
    EXPECT_TRUE(entry->ended());
}

TEST_F(SkeletonTest, QueuedAnimationStartsWhenTheFirstEnds) {
    auto first = kid->SetAnimation(0, "jump", false);
    auto second = kid->AddAnimation(0, "idle", true);
    bool firstEnded = false;
    first->End.Add([&](TrackEntry&) { firstEnded = true; });
    // Fifteen frames end one frame before the end of "jump", and the two frames after them end one
    // frame past it, at 0.53125 s. The extra 0.03125 s is what the queued entry must already have
    // played.
    Step(0.46875);
    EXPECT_EQ(kid->GetCurrent(0), first);
    EXPECT_FALSE(firstEnded);
    Step(0.0625);
    EXPECT_EQ(kid->GetCurrent(0), second) << "jump lasts 0.5 s";
    EXPECT_TRUE(firstEnded);
    EXPECT_NEAR(second->trackTime(), 0.03125f, 1e-4f) << "the time past the end carries over";

    // After a looping entry the next one waits for the end of the running loop (0.4 s).
    auto third = kid->AddAnimation(0, "jump", false);
    // Eleven more frames bring "idle" to 0.03125 + 0.34375 = 0.375 s, just inside its loop of 0.4
    // s. Two more make 0.4375 s and pass the loop's end.
    Step(0.34375);
    EXPECT_EQ(kid->GetCurrent(0), second);
    Step(0.0625);
    EXPECT_EQ(kid->GetCurrent(0), third);

    // An entry added after a non-looping one has already reached its end starts at once (after
    // its own delay): there is no end left to wait for.
    Step(1);
    // "jump" ended about half a second ago and is still the current entry, as nothing was queued
    // behind it. The late entry below depends on exactly this state.
    ASSERT_EQ(kid->GetCurrent(0), third);
    auto late = kid->AddAnimation(0, "idle", true, 0.125f);
    EXPECT_EQ(kid->GetCurrent(0), late);
    // Half of the 0.25 s goes to the delay, which leaves 0.125 s of play.
    Step(0.25);
    EXPECT_NEAR(late->trackTime(), 0.125f, 1e-4f) << "the delay counts from the call";
}

TEST_F(SkeletonTest, DelayTimeScaleAndDurations) {
    EXPECT_FLOAT_EQ(kid->AnimationDuration("wave"), 1.f);
    EXPECT_FLOAT_EQ(kid->AnimationDuration("jump"), 0.5f);
    auto entry = kid->SetAnimation(0, "wave", false);
    // The delay and the speed are set on the returned entry before the first frame, in time for
    // the entry to start with them.
    entry->delay = 0.125f;
    entry->timeScale = 4;
    kid->timeScale = 0.5f;
    // The delay runs on frame time and is not slowed by the skeleton's time scale. If it were, it
    // would take 0.125 / 0.5 = 0.25 s, and the 0.125 s left at 4 x 0.5 would give a track time of
    // 0.25, not 0.5.
    Step(0.375);
    EXPECT_NEAR(entry->trackTime(), 0.5f, 1e-4f) << "0.125 s of delay, then 0.25 s at 4 x 0.5";
}

TEST_F(SkeletonTest, MixDurationCrossFadesFromTheReplacedEntry) {
    kid->SetAnimation(0, "wave", true);
    Step(0.5);
    EXPECT_NEAR(kid->BoneLocalRotation("arm"), 90, 1e-3f);
    auto jump = kid->SetAnimation(0, "jump", true);
    // The mix length belongs to the new entry and says how long the replaced one goes on fading
    // out under it. It has to be set before the next frame.
    jump->mixDuration = 0.5f;
    Step(0.25);
    // Half way through the mix: wave's arm (at 0.75 s: 45) half way back to its setup 0,
    // as jump does not key the arm; the hip half way to jump's height at 0.25 s (1).
    EXPECT_NEAR(kid->BoneLocalRotation("arm"), 22.5f, 1e-2f);
    EXPECT_NEAR(kid->BoneLocalPosition("hip").y, 0.5f, 1e-3f);
    // This completes the 0.5 s of the mix. "jump" has no keys for the arm, so the arm must end at
    // its setup angle and not stay where "wave" last put it.
    Step(0.25);
    EXPECT_NEAR(kid->BoneLocalRotation("arm"), 0, 1e-3f) << "the mix is over";
}

TEST_F(SkeletonTest, StandsStillWhilePausedUnlessUnscaled) {
    auto entry = kid->SetAnimation(0, "wave", true);
    Time::SetTimeScale(0);
    Step(0.5);
    EXPECT_FLOAT_EQ(entry->trackTime(), 0.f);
    // The game's time scale is still 0 here, so the 0.5 s that follow can only come from the
    // unscaled clock.
    kid->unscaledTime = true;
    Step(0.5);
    EXPECT_NEAR(entry->trackTime(), 0.5f, 1e-3f);
    Time::SetTimeScale(1);
}

TEST_F(SkeletonTest, SkinSwapChangesAttachmentsAndFallsBackToTheDefaultSkin) {
    const auto* skin = kid->skeletonData()->FindSkin("red");
    // Looked up through the slot and the attachment name, the same two things by which a skin
    // supplies a slot's picture. The reference points into the skeleton data and is used while the
    // kid still holds that data.
    const Sprite& red = skin->Find(kid->skeletonData()->FindSlot("body"), "body")->sprite;
    EXPECT_TRUE(kid->SetSkin("red"));
    EXPECT_EQ(kid->skinName(), "red");
    harness.StepFrames(1);
    // The slot shows an attachment by its name, and the skin decides which sprite stands behind
    // the name. That is why the path of the red skin's sprite is checked as well.
    EXPECT_EQ(kid->SlotAttachment("body"), "body");
    EXPECT_EQ(red.path(), "Sprites/RedBody");
    // The face is not in the red skin: the default skin's face still shows.
    EXPECT_EQ(kid->SlotAttachment("face"), "face");
    EXPECT_TRUE(kid->SetAttachment("face", "grin")) << "found in the default skin";
    EXPECT_TRUE(kid->SetAttachment("hand", ""));
    EXPECT_EQ(kid->SlotAttachment("hand"), "") << "an empty name hides the slot";
}

TEST_F(SkeletonTest, SetupPoseRestoresBonesAndSlots) {
    kid->SetAnimation(0, "wave", true);
    // 0.6 x 32 = 19.2 rounds to 19 frames, about 0.594 s. By then the torso has moved, the face
    // has become the grin and the arm is turned, so all three have something to restore.
    Step(0.6);
    kid->SetSlotColor("body", {1, 0, 0, 1});
    kid->ClearTracks();
    // No frame runs between this call and the checks, so the world transforms have to be right as
    // soon as it returns. With the tracks cleared first, no animation is left to pose the bones
    // again.
    kid->SetToSetupPose();
    EXPECT_NEAR(kid->BoneWorldRotation("arm"), 0, 1e-3f);
    ExpectNear(kid->BoneWorldPosition("torso"), {1, 0.1f, 0}, "torso back at its setup place");
    EXPECT_EQ(kid->SlotAttachment("face"), "face");
    EXPECT_EQ(kid->SlotColor("body"), Color::White());
}

TEST_F(SkeletonTest, UnknownNamesAreLoggedAndChangeNothing) {
    // A running animation serves as the witness: the failed calls below must leave this very entry
    // current and its arm moving.
    auto entry = kid->SetAnimation(0, "wave", true);
    Step(0.25);
    // The calls on tracks report failure with a null entry and the setters with false; the lambdas
    // bring both to a bool so that one loop can check them.
    struct Case {
        const char* what;
        std::function<bool()> act;
        const char* name;
    } cases[] = {
        {"animation", [&] { return kid->SetAnimation(0, "dance", true) != nullptr; }, "'dance'"},
        {"queued animation", [&] { return kid->AddAnimation(0, "moonwalk", true) != nullptr; }, "'moonwalk'"},
        {"skin", [&] { return kid->SetSkin("purple"); }, "'purple'"},
        {"slot", [&] { return kid->SetAttachment("tail", "face"); }, "'tail'"},
        {"attachment", [&] { return kid->SetAttachment("face", "frown"); }, "'frown'"},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so that a warning left by an earlier one cannot pass for this
        // one's.
        harness.ClearLog();
        EXPECT_FALSE(c.act()) << c.what;
        EXPECT_TRUE(harness.LogContains(LogLevel::Warning, c.name)) << c.what << ": " << harness.LogText();
    }
    EXPECT_EQ(kid->GetCurrent(0), entry);
    EXPECT_EQ(kid->skinName(), "default");
    EXPECT_EQ(kid->SlotAttachment("face"), "face");
    EXPECT_FLOAT_EQ(kid->AnimationDuration("dance"), 0.f);
    // Together with the first 0.25 s this is 0.5 s, where "wave" has the arm at 90 degrees. A
    // restart during the failed calls would leave it at 45.
    Step(0.25);
    EXPECT_NEAR(kid->BoneWorldRotation("arm"), 90, 1e-2f) << "the animation plays on";
}

TEST_F(SkeletonTest, BoneFollowerTracksTheBoneInItsMode) {
    GameObject* ball = GameObject::Create("Ball");
    auto* follower = ball->AddComponent<BoneFollower>();
    follower->skeleton = kid;
    follower->boneName = "hand";
    follower->mode = BoneFollower::Mode::PositionOnly;
    kid->SetAnimation(0, "wave", true);
    // The follower has to read the bone after the skeleton was posed in the same frame. The arm
    // turns 5.6 degrees a frame, which moves the hand by about 0.06, so a follower one frame late
    // would miss the tolerance of 1e-3 by far.
    Step(0.25);
    ExpectNear(ball->transform()->position(), kid->BoneWorldPosition("hand"), "on the hand");
    EXPECT_NEAR(ball->transform()->eulerAngles().z, 0, 1e-3f) << "position only";

    follower->mode = BoneFollower::Mode::PositionAndRotation;
    // A change of mode needs one frame to show, as the follower moves its object while frames run.
    harness.StepFrames(1);
    EXPECT_NEAR(ball->transform()->eulerAngles().z, kid->BoneWorldRotation("hand"), 1e-2f);

    follower->followBone = false;
    Vector3 held = ball->transform()->position();
    // 0.1 x 32 = 3.2 gives three frames in which the hand swings on, so a follower still at work
    // would leave the held place.
    Step(0.1);
    ExpectNear(ball->transform()->position(), held, "a follower switched off stays put");
}

TEST_F(SkeletonTest, ScreenshotsOfTwoPosesDiffer) {
    ASSERT_TRUE(Renderer::Init({.headless = true, .width = 160, .height = 160}));
    GameObject* cam = GameObject::Create("Camera");
    cam->transform()->SetPosition({1, 0.8f, -10});
    cam->AddComponent<Camera>()->orthographicSize = 0.8f;
    kid->SetAnimation(0, "wave", false);
    harness.StepFrames(1);
    auto dir = Testing::TempDir();
    ASSERT_TRUE(Renderer::Screenshot((dir / "pose0.png").string()));
    // Reads every fourth pixel in both directions, 40 x 40 samples, which is enough to notice a
    // raised arm without reading the whole picture.
    auto pixels = [] {
        std::vector<Color> out;
        for (int y = 0; y < 160; y += 4)
            for (int x = 0; x < 160; x += 4) out.push_back(Renderer::ReadPixel(x, y));
        return out;
    };
    auto first = pixels();
    // The body is drawn: the torso's blue rectangle covers the point above the hip.
    Color body = Renderer::ReadPixel(80, 50);
    EXPECT_GT(body.b, 0.8f) << "the body slot shows at the skeleton's place";
    // The first picture was taken one frame in, so this one shows 0.53125 s, just past the
    // attachment key at 0.5 s that brings the grin.
    Step(0.5);
    ASSERT_TRUE(Renderer::Screenshot((dir / "pose1.png").string()));
    EXPECT_NE(first, pixels()) << "the raised arm and the grin change the picture";
    EXPECT_TRUE(std::filesystem::exists(dir / "pose1.png"));
}

// Clips for the due times: "move" moves throughout, "rest" moves for 1 s of its 3 and holds,
// "stepped" holds on a stepped key, "late" holds on equal keys before it moves, "eventful"
// holds with an event in the middle.
constexpr const char* kDueRig = R"({
  "bones": [{"name": "hip"}, {"name": "arm", "parent": "hip"}],
  "animations": [
    {"name": "move", "duration": 1, "timelines": [{"bone": "arm", "property": "rotation",
      "keys": [{"time": 0, "value": 0}, {"time": 1, "value": 90}]}]},
    {"name": "rest", "duration": 3, "timelines": [
      {"bone": "arm", "property": "rotation",
       "keys": [{"time": 0, "value": 0}, {"time": 0.5, "value": 10}, {"time": 1, "value": 0}, {"time": 3, "value": 0}]},
      {"bone": "hip", "property": "position", "keys": [{"time": 0, "value": [0, 0]}, {"time": 3, "value": [0, 0]}]}]},
    {"name": "stepped", "duration": 2, "timelines": [
      {"bone": "arm", "property": "rotation",
       "keys": [{"time": 0, "value": 0, "curve": "stepped"}, {"time": 1, "value": 30}]},
      {"bone": "hip", "property": "scale",
       "keys": [{"time": 0, "value": [1, 1], "curve": "OutQuad"}, {"time": 2, "value": [1, 1]}]}]},
    {"name": "late", "duration": 2, "timelines": [{"bone": "arm", "property": "rotation",
      "keys": [{"time": 0, "value": 0}, {"time": 1, "value": 0}, {"time": 1.5, "value": 20}, {"time": 2, "value": 20}]}]},
    {"name": "eventful", "duration": 4, "timelines": [{"bone": "arm", "property": "rotation",
      "keys": [{"time": 0, "value": 5}, {"time": 4, "value": 5}]}],
     "events": [{"time": 1.5, "name": "tick"}]}
  ]})";

// The answer for a pose that nothing will change. Infinity stays infinity when divided by a
// positive time scale and is larger than any real wait.
constexpr double kNever = std::numeric_limits<double>::infinity();

TEST(SkeletonDue, TimeUntilThePoseNextChanges) {
    Testing::Harness harness;
    auto data = SkeletonData::Parse(kDueRig, "due rig");
    ASSERT_NE(data, nullptr) << harness.LogText();
    // The times are seconds of the clip unless a scale is given. "rest" at 4.25 s is 1.25 s into
    // its second loop of 3 s, so 1.75 s are left; "late" at 0.25 s holds its 0 until the key at 1
    // s, so 0.75 s are left.
    struct Case {
        const char* clip;
        bool loop;
        float played;
        double due;
        const char* what;
        // Defaults keep the rows short: those that do not name a scale run at normal speed.
        float skeletonScale = 1, entryScale = 1;
    } cases[] = {
        {"move", true, 0.25f, 0, "a timeline moving now"},
        {"rest", true, 0.25f, 0, "within the motion"},
        {"rest", true, 1.25f, 1.75, "holding until the loop wraps into the motion again"},
        {"rest", true, 4.25f, 1.75, "the second loop holds like the first"},
        {"rest", false, 1.25f, 1.75, "holding until the end completes it"},
        {"rest", false, 3.5f, kNever, "after its end an entry without loop holds for ever"},
        {"stepped", true, 0.25f, 0.75, "a stepped key holds until the next key; equal eased keys hold"},
        {"stepped", true, 1.25f, 0.75, "after the step only the end is left"},
        {"late", true, 0.25f, 0.75, "equal keys hold until the key where the value starts to move"},
        {"late", true, 1.25f, 0, "moving between unequal keys"},
        {"late", true, 1.75f, 0.25, "held again after the last change"},
        {"eventful", true, 0.5f, 1.0, "a named event is due at its time"},
        {"eventful", true, 2.0f, 2.0, "after the event the loop's end"},
        {"rest", true, 1.25f, 3.5, "a skeleton at half speed takes twice as long", 0.5f},
        {"rest", true, 1.25f, 0.875, "an entry at double speed takes half as long", 1, 2},
        {"rest", true, 1.25f, kNever, "a skeleton paused by time scale 0 never changes", 0},
        {"move", true, 0.25f, kNever, "nor does a paused entry, even a moving one", 1, 0},
    };
    for (const Case& c : cases) {
        GameObject* o = GameObject::Create("Kid");
        auto* kid = o->AddComponent<SkeletonAnimation>();
        kid->SetSkeletonData(data);
        EXPECT_EQ(kid->SecondsUntilChange(), kNever) << "nothing plays";
        auto entry = kid->SetAnimation(0, c.clip, c.loop);
        ASSERT_TRUE(entry);
        // Due at once even where the clip opens with a hold, because the pose of the new entry has
        // not been applied yet. This is checked before the scales are set, as a scale of 0 would
        // turn the answer into kNever.
        EXPECT_EQ(kid->SecondsUntilChange(), 0) << "a new entry starts on the next frame";
        kid->timeScale = c.skeletonScale;
        entry->timeScale = c.entryScale;
        // `played`: seconds into the clip (of skeleton time where the scales are 0).
        const float scale = c.skeletonScale * c.entryScale;
        // Dividing by the scale brings each case to its place in the clip. For "rest" at half
        // speed, 1.25 / 0.5 = 2.5 s are played, and the 1.75 s left take 1.75 / 0.5 = 3.5 s. With
        // a scale of 0 there is nothing to divide by, and the clip stays at its start.
        kid->Advance(scale > 0 ? c.played / scale : c.played);
        // Infinity is compared exactly, since a tolerance means nothing for a difference of
        // infinities.
        if (c.due == kNever)
            EXPECT_EQ(kid->SecondsUntilChange(), kNever) << c.clip << ": " << c.what;
        else
            EXPECT_NEAR(kid->SecondsUntilChange(), c.due, 1e-4) << c.clip << ": " << c.what;
        // No frame runs in this loop, so the object is removed on the spot before the next case
        // makes its own.
        Object::DestroyImmediate(o);
    }
}

TEST(SkeletonDue, ClipChangesMixesDelaysAndGameTime) {
    Testing::Harness harness;
    GameObject* o = GameObject::Create("Kid");
    auto* kid = o->AddComponent<SkeletonAnimation>();
    kid->SetSkeletonData(SkeletonData::Parse(kDueRig, "due rig"));
    ASSERT_NE(kid->skeletonData(), nullptr) << harness.LogText();
    kid->SetAnimation(0, "rest", true);
    // 1.25 s into "rest" lies in its hold from 1 s to 3 s, a steady wait of 1.75 s against which
    // the time scales below are measured.
    kid->Advance(1.25f);
    ASSERT_NEAR(kid->SecondsUntilChange(), 1.75, 1e-4);

    // The game's time scale stretches the wait in unscaled seconds, unless the skeleton runs
    // on unscaled time.
    Time::SetTimeScale(0.5f);
    // SecondsUntilChange leaves the game's time scale out, while SecondsUntilDue includes it: 1.75
    // / 0.5 = 3.5 s.
    EXPECT_NEAR(kid->SecondsUntilDue(), 3.5, 1e-4);
    Time::SetTimeScale(0);
    EXPECT_EQ(kid->SecondsUntilDue(), kNever) << "scaled time stands still";
    kid->unscaledTime = true;
    EXPECT_NEAR(kid->SecondsUntilDue(), 1.75, 1e-4);
    kid->unscaledTime = false;
    // Back to normal before the cases below, so that the clock is no longer part of what they
    // test.
    Time::SetTimeScale(1);

    // A queued entry starts at the end of the loop, already due.
    kid->AddAnimation(0, "late", true);
    EXPECT_NEAR(kid->SecondsUntilChange(), 1.75, 1e-4);

    // A clip change is due at once; a cross-fade is due every frame until it is over.
    auto faded = kid->SetAnimation(0, "late", true);
    // Without a mix, "late" would hold on its equal keys and not be due until 1 s. The fade moves
    // the pose during that hold, so the skeleton must stay due while it lasts.
    faded->mixDuration = 0.5f;
    EXPECT_EQ(kid->SecondsUntilChange(), 0);
    kid->Advance(0.25f);
    EXPECT_EQ(kid->SecondsUntilChange(), 0) << "half way through the cross-fade from the old pose";
    // The two steps of 0.25 s are the whole mix and also 0.5 s of "late", which leaves 1 - 0.5 =
    // 0.5 s until its arm starts to move.
    kid->Advance(0.25f);
    EXPECT_NEAR(kid->SecondsUntilChange(), 0.5, 1e-4) << "the fade is over; 'late' holds until 1 s";

    // A delayed entry is due when its delay is over, the replaced pose holding meanwhile.
    auto delayed = kid->SetAnimation(0, "move", true);
    delayed->delay = 0.5f;
    EXPECT_NEAR(kid->SecondsUntilChange(), 0.5, 1e-4);
    // The delay counts down with Advance: 0.5 - 0.2 leaves 0.3 s.
    kid->Advance(0.2f);
    EXPECT_NEAR(kid->SecondsUntilChange(), 0.3, 1e-4);
    kid->ClearTracks();
    EXPECT_EQ(kid->SecondsUntilChange(), kNever) << "no entry, nothing to change";
}

// "breathe" moves its arm for 1 s of its 3 and holds, posed 15 times a second; "smooth" is the
// same clip posed every frame.
constexpr const char* kBreathRig = R"({
  "bones": [{"name": "hip"}, {"name": "arm", "parent": "hip"}],
  "animations": [
    {"name": "breathe", "duration": 3, "posesPerSecond": 15, "timelines": [{"bone": "arm", "property": "rotation",
      "keys": [{"time": 0, "value": 0}, {"time": 0.5, "value": 10}, {"time": 1, "value": 0}, {"time": 3, "value": 0}]}]},
    {"name": "smooth", "duration": 3, "timelines": [{"bone": "arm", "property": "rotation",
      "keys": [{"time": 0, "value": 0}, {"time": 0.5, "value": 10}, {"time": 1, "value": 0}, {"time": 3, "value": 0}]}]}
  ]})";

TEST(SkeletonPoses, FewerPosesASecondChangeTogetherOnTheSharedInstants) {
    Testing::Harness harness;  // 60 frames a second: an instant every fourth frame
    auto data = SkeletonData::Parse(kBreathRig, "breath rig");
    ASSERT_NE(data, nullptr) << harness.LogText();
    EXPECT_EQ(data->FindAnimation("breathe")->posesPerSecond, 15);
    EXPECT_EQ(data->FindAnimation("smooth")->posesPerSecond, 0) << "every frame unless marked";
    // Each skeleton shares the same parsed data but has its own track, so they can stand at
    // different times of the same clip.
    auto make = [&](const char* clip) {
        auto* s = GameObject::Create(clip)->AddComponent<SkeletonAnimation>();
        s->SetSkeletonData(data);
        s->SetAnimation(0, clip, true);
        return s;
    };
    harness.StepFrames(2);  // between two instants
    SkeletonAnimation* first = make("breathe");
    // Made on the same frame as the first skeleton, so the two are at the same clip time
    // throughout. That makes it the reference for what the first one should show on an instant.
    SkeletonAnimation* smooth = make("smooth");
    harness.StepFrames(5);
    SkeletonAnimation* later = make("breathe");  // started off the instants

    int firstChanges = 0, togetherChanges = 0;
    float firstWas = first->BoneLocalRotation("arm"), laterWas = later->BoneLocalRotation("arm");
    for (int frame = 0; frame < 60; ++frame) {
        // Asked before the frame runs, so the answer can be compared with what that frame then
        // does: about one frame at most when the pose changes, at least one when it holds.
        const double dueFirst = first->SecondsUntilDue();
        harness.StepFrames(1);
        const double clock = Time::time();
        // Each frame adds 15 / 60 = 0.25 to clock x 15, so a frame off the instants is at least
        // 0.25 away from a whole number. The tolerance of 1e-3 therefore absorbs rounding and
        // nothing else.
        const bool onInstant = std::fabs(clock * 15 - std::round(clock * 15)) < 1e-3;
        const float a = first->BoneLocalRotation("arm"), b = later->BoneLocalRotation("arm");
        // Compared exactly and not within a tolerance: between instants the pose is not computed
        // anew, so a held angle has to be the very same number.
        const bool aChanged = a != firstWas, bChanged = b != laterWas;
        if (aChanged) {
            ++firstChanges;
            EXPECT_TRUE(onInstant) << "a new pose only on an instant of 1/15 s; the clock is at " << clock;
            EXPECT_NEAR(dueFirst, 0, 1.0 / 60 + 1e-6)
                << "the frame of a new pose was due (at " << clock << ")";
        }
        if (aChanged && bChanged) ++togetherChanges;
        if (onInstant) {
            EXPECT_NEAR(a, smooth->BoneLocalRotation("arm"), 1e-3f)
                << "on an instant the pose is the clip's at that time (clock " << clock << ")";
        } else {
            EXPECT_EQ(a, firstWas) << "between instants the pose holds (clock " << clock << ")";
            EXPECT_GT(dueFirst, 1.0 / 60 - 1e-6) << "and no frame is due for it before the next instant";
        }
        // Updated after all checks of the frame, since they compare with the angles of the frame
        // before.
        firstWas = a, laterWas = b;
    }
    EXPECT_GE(firstChanges, 12) << "a second of motion at 15 poses a second";
    // Sixty frames contain 60 / 4 = 15 instants, so there cannot be more changes than that. The
    // lower bound leaves room for instants that fall where the clip itself holds.
    EXPECT_LE(firstChanges, 15);
    // The later skeleton started five frames after the first, so its angles differ, but its
    // changes must fall on the same shared instants. One miss is allowed, as the two do not begin
    // and end their motion together.
    EXPECT_GE(togetherChanges, firstChanges - 1) << "the two skeletons change on the same frames";

    // Held: due when the loop ends (its completion), then at the first instant of the motion.
    harness.StepSeconds(0.5);
    const double played = first->GetCurrent(0)->trackTime();
    EXPECT_NEAR(first->SecondsUntilDue(), 3 - played, 1e-4) << "the loop's end calls back on time";
    // The same clip posed every frame is in its hold as well, so it too must have a wait ahead.
    EXPECT_GT(smooth->SecondsUntilDue(), 0);
}

TEST_F(SkeletonTest, AHeldPoseDrawsNothingAndItsNextMoveShowsOnTheNextFrame) {
    ASSERT_TRUE(OpenWindowOnTheKid());
    // "rest": the arm swings up and back over 0.5 s, then holds until the loop ends at 2 s.
    auto entry = kid->SetAnimation(0, "rest", true);
    int completions = 0;
    entry->Complete.Add([&](TrackEntry&) { ++completions; });
    // Eight frames, half of the 0.5 s swing, so the arm is on the move and the next frame is
    // wanted at once.
    Step(0.25);
    EXPECT_EQ(Runtime::SecondsUntilDue(), 0) << "the arm moves";
    const auto moving = Renderer::framesDrawn();
    Step(0.25);
    EXPECT_GT(Renderer::framesDrawn(), moving + 4) << "every frame of the motion is drawn";
    // One frame past the end of the swing, at 0.53125 s, so the count of drawn frames is taken
    // from a pose that already holds.
    harness.StepFrames(1);
    const auto held = Renderer::framesDrawn();
    Step(0.5);
    EXPECT_EQ(Renderer::framesDrawn(), held) << "frames of the held pose draw nothing";
    EXPECT_TRUE(Renderer::frameUnchanged());
    // The frames so far are 8 + 8 + 1 + 16 = 33, or 1.03125 s, which leaves 0.96875 s of the loop
    // of 2 s.
    EXPECT_NEAR(Runtime::SecondsUntilDue(), 2 - 1.03125, 1e-4) << "due when the loop ends";
    EXPECT_EQ(Runtime::SoonestDueModule(), "anim");

    // A window waits for the due time in idle frames of at most a quarter second (under the
    // delta cap); the loop ends in the last of them and the next frame moves.
    int waits = 0;
    // The due time is asked again after each wait. The waits are 0.25, 0.25, 0.25 and 0.21875 s,
    // and then the loop has ended and the answer is 0. The limit of 10 stops the loop if the due
    // time should not reach 0.
    for (double due = Runtime::SecondsUntilDue(); due > 0 && waits < 10; due = Runtime::SecondsUntilDue()) {
        harness.StepFrame(std::min(due, 0.25));
        ++waits;
    }
    EXPECT_EQ(waits, 4) << "0.97 s of hold in four waits";
    EXPECT_EQ(Renderer::framesDrawn(), held) << "the waits drew nothing";
    EXPECT_EQ(completions, 1) << "the loop's end is reported after the wait";
    EXPECT_EQ(Runtime::SecondsUntilDue(), 0) << "the arm starts to move again";
    // An ordinary frame after the waits: the arm leaves its held angle, so exactly one more
    // picture is drawn.
    harness.StepFrames(1);
    EXPECT_EQ(Renderer::framesDrawn(), held + 1) << "the first frame of the new motion is drawn";
    EXPECT_FALSE(Renderer::frameUnchanged());
}

// A window's loop waits for due work after a change that only a skeleton's pose made; a
// change of anything else may go on changing, so the loop looks again a display frame later.
TEST_F(SkeletonTest, AChangeOfPoseAloneIsOnScheduleAndAnyOtherChangeIsNot) {
    ASSERT_TRUE(OpenWindowOnTheKid());
    auto* card = GameObject::Create("Card")->AddComponent<SpriteRenderer>();
    card->transform()->SetPosition({0.3f, 1.3f, 0});
    // 8 x 8 pixels of four channels, all at 255, make an opaque white square.
    const std::vector<std::uint8_t> white(8 * 8 * 4, 255);
    card->SetSprite(Sprite::FromTexture(Texture::FromPixels(8, 8, white), {0.5f, 0.5f}, 100));
    kid->SetAnimation(0, "wave", true);  // the arm swings on every frame
    // Three frames here and three for each of the four cases make 15, or about 0.47 s. That stays
    // within the arm's first swing, which ends at 0.5 s, so the pose is a new one on every frame
    // of the test.
    harness.StepFrames(3);

    // The change is made before a single frame runs, so that frame holds both the change and a new
    // pose. The answer is false as soon as anything besides the pose took part.
    struct Case {
        const char* what;
        std::function<void()> change;
        bool onSchedule;
    };
    const Case cases[] = {
        {"the pose alone", [] {}, true},
        {"the skeleton moved",
         [&] {
             // Moves from the present position and not to a fixed one, so the call is sure to
             // change something.
             kid->transform()->SetPosition(kid->transform()->position() + Vector3{0.05f, 0, 0});
         },
         false},
        {"the skeleton's colour",
         [&] {
             kid->color = kid->color.a < 1 ? Color::White() : Color{1, 1, 1, 0.5f};
         },
         false},
        {"a sprite moved beside the pose",
         [&] {
             card->transform()->SetPosition(card->transform()->position() + Vector3{0, 0.05f, 0});
         },
         false},
    };
    for (const Case& c : cases) {
        c.change();
        harness.StepFrames(1);
        // Whether a change was on schedule says something only about a frame that did change, so
        // this comes first and ends the test if the picture stayed the same.
        ASSERT_FALSE(Renderer::frameUnchanged()) << c.what;
        EXPECT_EQ(Renderer::changeOnSchedule(), c.onSchedule) << c.what;
        // The next frame takes away what the moved calls drew, which were not on schedule;
        // the one after it changes the pose alone again.
        harness.StepFrames(2);
        EXPECT_TRUE(Renderer::changeOnSchedule()) << c.what << ": later frames change the pose alone";
    }
}

TEST_F(SkeletonTest, SortsAgainstSpritesByLayerAndOrder) {
    ASSERT_TRUE(Renderer::Init({.headless = true, .width = 160, .height = 160}));
    GameObject* cam = GameObject::Create("Camera");
    cam->transform()->SetPosition({1, 0.8f, -10});
    cam->AddComponent<Camera>()->orthographicSize = 0.8f;
    GameObject* card = GameObject::Create("Card");
    card->transform()->SetPosition({1, 0.5f, 0});
    auto* sr = card->AddComponent<SpriteRenderer>();
    std::vector<std::uint8_t> red(16 * 16 * 4);
    // Sets the first and fourth byte of each pixel, red and alpha, and leaves green and blue at
    // the vector's initial 0, which gives opaque red.
    for (std::size_t i = 0; i < red.size(); i += 4) red[i] = red[i + 3] = 255;
    sr->SetSprite(Sprite::FromTexture(Texture::FromPixels(16, 16, red), {0.5f, 0.5f}, 100));
    // With 0.8 as half the height of the view, 160 pixels span 1.6 units, or 100 to the unit.
    // Pixel (80, 50) is then the world point (1, 0.5), the middle of the card, where the body is
    // drawn too, so its colour tells which of the two is in front.
    sr->sortingOrder = 5;
    harness.StepFrames(1);
    EXPECT_GT(Renderer::ReadPixel(80, 50).r, 0.8f) << "the card (order 5) covers the body (order 0)";
    kid->sortingOrder = 10;
    harness.StepFrames(1);
    EXPECT_GT(Renderer::ReadPixel(80, 50).b, 0.8f) << "the body (order 10) covers the card";
}

TEST_F(SkeletonTest, SceneDataSetsTheSkeletonAndItsFollower) {
    TypeRegistry::Reset();
    RegisterCoreTypes();
    RegisterRenderTypes();
    RegisterAnimTypes();
    Scene scene = SceneManager::CreateScene("Stage");
    SceneManager::SetActiveScene(scene);
    std::string error;
    // The follower names the skeleton by reference to component id 2, and the loader has to turn
    // that into a pointer to the puppet. Skin, animation and order come from fields here, with no
    // call from code to set them.
    ASSERT_TRUE(SceneFile::LoadTextInto(R"({"objects": [
        {"id": 1, "name": "Puppet", "components": [{"type": "SkeletonAnimation", "id": 2, "fields": {
          "skeletonDataAsset": "Skeletons/Rig", "initialSkinName": "red", "animationName": "idle",
          "loop": true, "timeScale": 2, "sortingLayer": "Default", "sortingOrder": 3}}]},
        {"name": "Balloon", "components": [{"type": "BoneFollower", "fields": {
          "skeleton": {"ref": 2}, "boneName": "head", "mode": "PositionOnly"}}]}]})",
                                        "Scenes/Stage.json", scene, error))
        << error;
    auto* puppet = harness.Find("Puppet")->GetComponent<SkeletonAnimation>();
    auto* balloon = harness.Find("Balloon")->GetComponent<BoneFollower>();
    ASSERT_TRUE(puppet && balloon);
    EXPECT_EQ(puppet->skinName(), "red");
    // Checked before any frame has run: the animation named in the data is on track 0 as soon as
    // the load returns. The assertion also guards the dereferences below.
    ASSERT_TRUE(puppet->GetCurrent(0));
    EXPECT_EQ(puppet->GetCurrent(0)->animationName(), "idle");
    EXPECT_TRUE(puppet->GetCurrent(0)->loop);
    EXPECT_EQ(puppet->sortingOrder, 3);
    EXPECT_EQ(balloon->skeleton.Get(), puppet);
    EXPECT_EQ(balloon->mode, BoneFollower::Mode::PositionOnly);
    // 0.125 s at time scale 2 is 0.25 s on the track.
    Step(0.125);
    EXPECT_NEAR(puppet->GetCurrent(0)->trackTime(), 0.25f, 1e-4f) << "at time scale 2";
    ExpectNear(balloon->transform()->position(), puppet->BoneWorldPosition("head"),
               "the balloon on the head");

    std::string bad;
    // "Sideways" is not a mode of the follower, so the load must fail and the error must name the
    // field at fault.
    EXPECT_FALSE(SceneFile::LoadTextInto(
        R"({"objects": [{"name": "B", "components": [{"type": "BoneFollower", "fields": {"mode": "Sideways"}}]}]})",
        "Scenes/Bad.json", scene, bad));
    EXPECT_NE(bad.find("mode"), std::string::npos) << bad;
    // The registry is static and this fixture does not reset it, so the test does so itself.
    TypeRegistry::Reset();
}

TEST(SkeletonData, BrokenFilesNameTheFileAndThePart) {
    Testing::Harness harness;
    // The messages are matched as parts of the log text, so each row gives just the piece that
    // names the broken place. The name "rig" in the first two is the second argument of Parse,
    // which stands for the file.
    struct Case {
        const char* json;
        const char* message;
    } cases[] = {
        {"[1]", "rig: not a JSON object"},
        {R"({"bones": []})", "rig: no \"bones\""},
        {R"({"bones": [{"name": "a", "parent": "b"}]})", "bone 'a': parent 'b'"},
        {R"({"bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "x"}]})",
         "slot 's': unknown bone 'x'"},
        {R"({"bones": [{"name": "a"}], "animations": [{"name": "w", "timelines": [{"bone": "a",
            "property": "twist", "keys": [{"time": 0, "value": 1}]}]}]})",
         "timeline twist of 'a'"},
        {R"({"bones": [{"name": "a"}], "animations": [{"name": "w", "timelines": [{"bone": "a",
            "property": "rotation", "keys": [{"time": 0, "value": 1, "curve": "wobbly"}]}]}]})",
         "unknown curve \"wobbly\""},
        {R"({"bones": [{"name": "a"}], "animations": [{"name": "w", "timelines": [{"bone": "a",
            "property": "rotation", "keys": [{"time": 1, "value": 1}, {"time": 0, "value": 2}]}]}]})",
         "comes before the key above it"},
        {R"({"bones": [{"name": "a"}], "animations": [{"name": "w", "posesPerSecond": -15}]})",
         "animation 'w': \"posesPerSecond\" is negative"},
    };
    for (const Case& c : cases) {
        harness.ClearLog();
        // A broken file gives no data at all, not a partly filled skeleton, and the reason goes to
        // the log as an error.
        EXPECT_EQ(SkeletonData::Parse(c.json, "rig"), nullptr) << c.json;
        EXPECT_TRUE(harness.LogContains(LogLevel::Error, c.message)) << c.json << "\n" << harness.LogText();
    }
    harness.ClearLog();
    // A file that does not exist fails in the same way as a broken one, with null and a message in
    // the log that names it.
    EXPECT_EQ(SkeletonData::Load("Skeletons/Missing"), nullptr);
    EXPECT_TRUE(harness.LogContains("Missing.json cannot be read"));
}

}  // namespace
}  // namespace Engine
