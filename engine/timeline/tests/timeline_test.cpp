// The timeline sequencer: reading timeline files (every refusal names the file, the track and
// the clip), a director playing transform, activation, skeleton and signal tracks on game
// time to its end, scaled against unscaled time, the behaviours' calls in playback against a
// preview, blend weights and clip times, looping, and markers that stop or miss their target.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/anim/anim_module.h"
#include "engine/anim/skeleton.h"
#include "engine/anim/skeleton_data.h"
#include "engine/core/scenedata.h"
#include "engine/core/typeregistry.h"
#include "engine/render/render_types.h"
#include "engine/testing/harness.h"
#include "engine/timeline/director.h"
#include "engine/timeline/tracks.h"

namespace {

using namespace Engine;
using namespace Engine::Sequencer;

// A scene component whose operations the markers call.
class Recorder : public Component {
    ENGINE_COMPONENT(Recorder)
public:
    // Stamps the engine's time, not the director's, rounded to two decimals: a frame of 1/64 s
    // reads "0.02".
    void Ping() { calls.push_back("Ping@" + Fmt(Time::time())); }
    void Say(std::string text) { calls.push_back("Say " + text); }
    // Stops the director from inside its own marker call, the case FireMarkers guards against with
    // generation_.
    void StopDirector() {
        calls.push_back("StopDirector");
        if (director) director->Stop();
    }
    static std::string Fmt(float t) {
        char b[16];
        std::snprintf(b, sizeof b, "%.2f", t);
        return b;
    }
    // Calls in the order they came, so tests can check both which markers fired and their
    // sequence.
    std::vector<std::string> calls;
    Handle<PlayableDirector> director;
};

// What a clip's behaviour hears, with the evaluation type and the weight of each call.
struct Trace {
    std::vector<std::string> lines;
};

// Writes starts and pauses to the shared trace, but merely counts frames, so the expected lists do
// not depend on the frame rate.
class TraceBehaviour : public PlayableBehaviour {
public:
    // Shares the trace with its asset, so the lines outlast the behaviour when the graph is
    // dropped.
    explicit TraceBehaviour(std::shared_ptr<Trace> trace) : trace_(std::move(trace)) {}
    void OnBehaviourPlay(Playable, const FrameData& f) override { Add("play", f); }
    void OnBehaviourPause(Playable, const FrameData& f) override { Add("pause", f); }
    void PrepareFrame(Playable p, const FrameData& f) override {
        // The director sets the playable's clock before PrepareFrame, so this is the clip's local
        // time for the frame being prepared.
        lastTime = p.time();
        lastWeight = f.weight;
        frames++;
        if (f.evaluationType == EvaluationType::Evaluate) previews++;
    }
    // The -1 here and in lastWeight means that no frame has been heard yet; real local times and
    // weights are not negative.
    double lastTime = -1;
    float lastWeight = -1;
    int frames = 0;
    int previews = 0;

private:
    // Playback is left unmarked, so a plain "play" in an expected list also states that it was no
    // preview.
    void Add(const char* what, const FrameData& f) {
        trace_->lines.push_back(std::string(what) +
                                (f.evaluationType == EvaluationType::Playback ? "" : " (preview)"));
    }
    std::shared_ptr<Trace> trace_;
};

// Keeps hold of what it made, so a test can look at the behaviour from outside the director.
class TraceAsset : public PlayableAsset {
    TIMELINE_TYPE("Test.TraceAsset")
    Playable CreatePlayable(PlayableGraph& graph, GameObject*) override {
        // Each graph gets a new behaviour, and the field names the latest. It is null until a
        // graph has been built, so tests read it after Play or Evaluate.
        behaviour = std::make_shared<TraceBehaviour>(trace);
        return Playable::Create(graph, behaviour);
    }
    // The length a clip takes when the file gives it none.
    double duration() const override { return 2; }
    // With "looping" set in the file the asset claims all capabilities, which the test of weights
    // and clip times uses for its clip with clip-in, speed and eases.
    ClipCaps clipCaps() const override { return looping ? ClipCaps::All : ClipCaps::None; }
    void VisitFields(FieldVisitor& v) override { v.Field("looping", looping); }
    bool looping = false;
    std::shared_ptr<Trace> trace = std::make_shared<Trace>();
    std::shared_ptr<TraceBehaviour> behaviour;
};

// Adds nothing to TrackAsset, so tests using it see the director's plain handling of clips.
class TraceTrack : public TrackAsset {
    TIMELINE_TYPE("Test.TraceTrack")
};

// One bone and two animations. The story test tells them apart by name alone, so the key values
// are of little weight.
constexpr const char* kRig = R"({
  "bones": [{"name": "hip"}],
  "animations": [
    {"name": "walk", "duration": 1, "timelines": [{"bone": "hip", "property": "rotation",
      "keys": [{"time": 0, "value": 0}, {"time": 1, "value": 10}]}]},
    {"name": "idle", "duration": 1, "timelines": [{"bone": "hip", "property": "rotation",
      "keys": [{"time": 0, "value": 0}, {"time": 1, "value": 0}]}]}]})";

// The mascot walks in (0-2 s, eased), idles (2-3 s) and a sign shows from 1 s to 2.5 s;
// markers at 0, 1 and 3 s (the last with an argument, at the very end).
constexpr const char* kStory = R"({"name": "Story", "tracks": [
  {"type": "TransformTrack", "name": "Walk", "clips": [
    {"start": 0, "duration": 2, "asset": {"type": "TransformClip", "fields": {"from": [-4, 0, 0], "to": [0, 0, 0]}}},
    {"start": 2, "duration": 1, "asset": {"type": "TransformClip",
                                           "fields": {"from": [0, 0, 0], "to": [0, 2, 0], "ease": "InQuad"}}}]},
  {"type": "ActivationTrack", "name": "Sign", "clips": [
    {"start": 1, "duration": 1.5, "asset": {"type": "ActivationPlayableAsset"}}]},
  {"type": "SkeletonTrack", "name": "Body", "clips": [
    {"start": 0, "duration": 2, "asset": {"type": "SkeletonClip", "fields": {"animation": "walk"}}},
    {"start": 2, "duration": 1, "asset": {"type": "SkeletonClip", "fields": {"animation": "idle"}}}]},
  {"type": "SignalTrack", "name": "Signals", "markers": [
    {"time": 3, "operation": "Say", "argument": "bye"},
    {"time": 0, "operation": "Ping"}, {"time": 1, "operation": "Ping"}]}]})";

class TimelineTest : public ::testing::Test {
protected:
    // The registries are global, so both are emptied first and each test starts from the same set
    // of types.
    void SetUp() override {
        TypeRegistry::Reset();
        TimelineTypes::Reset();
        RegisterCoreTypes();
        RegisterRenderTypes();
        RegisterAnimTypes();
        RegisterTimelineTypes();
        TypeRegistry::Register<Recorder>();
        TypeRegistry::RegisterOperation<Recorder>("Ping", &Recorder::Ping);
        TypeRegistry::RegisterOperation<Recorder>("Say", &Recorder::Say);
        TypeRegistry::RegisterOperation<Recorder>("StopDirector", &Recorder::StopDirector);
        TimelineTypes::RegisterAsset<TraceAsset>();
        TimelineTypes::RegisterTrack<TraceTrack>();
        // A registration that was turned down fails the test here, instead of showing up later as
        // an unknown type in a timeline.
        ASSERT_TRUE(TypeRegistry::Refusals().empty());
    }
    void TearDown() override {
        // The time scale is global and one test leaves it at 0.5, which would slow the tests after
        // it.
        Time::SetTimeScale(1);
        TimelineTypes::Reset();
        TypeRegistry::Reset();
    }
    // Reports the parser's message as a failure but does not end the test, so null can still come
    // back.
    static std::unique_ptr<TimelineAsset> Parse(const std::string& text) {
        std::string error;
        auto t = TimelineAsset::Parse(text, "test.json", error);
        EXPECT_NE(t, nullptr) << error;
        return t;
    }
    // A director (not playing on its own) on a new object, with `text` as its timeline.
    PlayableDirector* MakeDirector(const std::string& text,
                                   DirectorUpdateMode mode = DirectorUpdateMode::GameTime) {
        GameObject* go = GameObject::Create("Director");
        auto* d = go->AddComponent<PlayableDirector>();
        d->playOnAwake = false;
        d->timeUpdateMode = mode;
        // Hands the timeline over directly, so no file is read and playableAsset stays empty.
        d->SetTimeline(Parse(text));
        return d;
    }
    // The cast is unchecked: the trace track must be the first track, and the clip must carry a
    // Test.TraceAsset. The asset belongs to the timeline, so it can be fetched before any graph
    // exists.
    TraceAsset* TraceOf(PlayableDirector* d, std::size_t clip = 0) {
        return static_cast<TraceAsset*>(d->timeline()->tracks()[0]->clips[clip].asset.get());
    }
    // As a fixture member it is built before SetUp runs and destroyed after TearDown.
    Testing::Harness harness;
};

// Each case names a part of the expected message, so the wording around it may change while the
// place and the reason must be there.
TEST_F(TimelineTest, RefusedFilesNameTheFileTheTrackTheClipAndTheField) {
    struct Case {
        const char* json;
        const char* error;
    } cases[] = {
        {"[1]", "test.json: expected an object"},
        {R"({"tracks": [], "speed": 2})", "test.json: unknown key 'speed'"},
        {R"({"tracks": [{"type": "NoSuchTrack"}]})", "track 0: unknown track type 'NoSuchTrack'"},
        {R"({"tracks": [{"type": "TransformTrack", "name": "Walk", "clips": [{"start": -1}]}]})",
         "track 0 'Walk': clip 0: start: must not be negative"},
        {R"({"tracks": [{"type": "TransformTrack", "name": "Walk", "clips": [{"duration": 0}]}]})",
         "clip 0: duration: must be above 0"},
        {R"({"tracks": [{"type": "TransformTrack", "name": "W", "clips": [{"asset": {"type": "Nope"}}]}]})",
         "clip 0: asset: unknown asset type 'Nope'"},
        {R"({"tracks": [{"type": "TransformTrack", "name": "W", "clips": [
            {"asset": {"type": "TransformClip", "fields": {"ease": "Wobbly"}}}]}]})",
         "clip 0: asset: fields: field 'ease'"},
        {R"({"tracks": [{"type": "TransformTrack", "name": "W", "clips": [
            {"asset": {"type": "TransformClip", "fields": {"form": [1, 2, 3]}}}]}]})",
         "unknown field 'form'"},
        {R"({"tracks": [{"type": "SignalTrack", "name": "S", "markers": [{"time": 1}]}]})",
         "track 0 'S': marker 0: no \"operation\""},
        {R"({"tracks": [{"type": "SignalTrack", "name": "S", "markers": [{"time": 1, "operation": "X", "argument": 3}]}]})",
         "marker 0: argument: expected a string"},
        {R"({"duration": -2, "tracks": []})", "duration: must be above 0"},
        {"{nope", "test.json: not valid JSON"},
    };
    for (const Case& c : cases) {
        std::string error;
        // A refusal gives no timeline at all, not one with the bad parts left out.
        EXPECT_EQ(TimelineAsset::Parse(c.json, "test.json", error), nullptr) << c.json;
        EXPECT_NE(error.find(c.error), std::string::npos) << "expected '" << c.error << "' in: " << error;
    }
    std::string error;
    // Load takes the name without folder or extension; the message must show the full path it
    // looked for.
    EXPECT_EQ(TimelineAsset::Load("Timelines/NoSuchTimeline", error), nullptr);
    EXPECT_NE(error.find("Resources/Timelines/NoSuchTimeline.json"), std::string::npos) << error;
}

// The first clip runs from 1 to 3 s and the second, without an asset, from 4 to 9 s. The marker at
// 9.5 s lies beyond both and so sets the length.
TEST_F(TimelineTest, ClipsTakeTheirAssetsDurationAndTheTimelineEndsAtItsLastClipOrMarker) {
    auto t = Parse(R"({"tracks": [
        {"type": "Test.TraceTrack", "name": "A", "clips": [{"start": 1, "asset": {"type": "Test.TraceAsset"}}, {"start": 4}]},
        {"type": "SignalTrack", "name": "S", "markers": [{"time": 9.5, "operation": "Ping"}]}]})");
    ASSERT_NE(t, nullptr);
    EXPECT_DOUBLE_EQ(t->tracks()[0]->clips[0].duration, 2) << "the asset's natural duration";
    EXPECT_DOUBLE_EQ(t->tracks()[0]->clips[1].duration, PlayableAsset::kDefaultDuration)
        << "a clip without asset";
    EXPECT_EQ(t->tracks()[0]->clips[1].asset, nullptr);
    EXPECT_DOUBLE_EQ(t->duration(), 9.5);
    // An explicit "duration" holds even when there are no tracks to measure.
    auto fixed = Parse(R"({"duration": 3, "tracks": []})");
    EXPECT_DOUBLE_EQ(fixed->duration(), 3);
}

TEST_F(TimelineTest, ADirectorPlaysTheStoryOnGameTimeToItsEndAndStops) {
    PlayableDirector* d = MakeDirector(kStory);
    GameObject* mascot = GameObject::Create("Mascot");
    auto* recorder = mascot->AddComponent<Recorder>();
    auto* skeleton = mascot->AddComponent<SkeletonAnimation>();
    skeleton->SetSkeletonData(SkeletonData::Parse(kRig, "rig"));
    GameObject* sign = GameObject::Create("Sign");
    // Hidden beforehand, so that its showing at 1 s must come from the activation track.
    sign->SetActive(false);
    d->SetGenericBinding("Walk", mascot);
    d->SetGenericBinding("Sign", sign);
    d->SetGenericBinding("Body", skeleton);
    d->SetGenericBinding("Signals", recorder);
    int stops = 0;
    d->stopped.Add([&stops] { ++stops; });
    EXPECT_DOUBLE_EQ(d->duration(), 3);

    // Frames of 1/64 s, exact in binary, so the times below fall where they say.
    const auto frames = [&](int n) {
        for (int i = 0; i < n; ++i) harness.StepFrame(1.0 / 64);
    };
    // Play evaluates nothing, so the start position and the marker at 0 wait for the first frame
    // below.
    d->Play();
    frames(1);  // the first frame evaluates the start, then advances
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"Ping@0.02"}))
        << "the marker at 0 fires on the first frame";
    // The walk covers 4 units in 2 s, so one frame of 1/64 s moves it by 2/64.
    EXPECT_NEAR(mascot->transform()->localPosition().x, -4 + 2.0 / 64, 1e-4);
    EXPECT_EQ(skeleton->GetCurrent(0)->animation().name, "walk");
    EXPECT_FALSE(sign->activeSelf());

    // Frames add up from one row to the next, after the one already played: 1 + 67 = 68 frames are
    // 1.0625 s, where x is -4 + 2 * 1.0625 = -1.875. At 2.25 s the second clip is a quarter
    // through, and InQuad gives 0.25 * 0.25 * 2 = 0.125 for y.
    struct Step {
        int frames;
        float x, y;
        bool signActive;
        const char* clip;
    } steps[] = {
        {67, -1.875f, 0.f, true, "walk"},  // 1.0625 s: the sign shows from 1 s
        {12, -1.5f, 0.f, true, "walk"},    // 1.25
        {64, 0.f, 0.125f, true, "idle"},   // 2.25: the walk left its end; InQuad a quarter in
        {32, 0.f, 1.125f, false, "idle"},  // 2.75: the sign is gone after 2.5 s
    };
    for (const Step& s : steps) {
        frames(s.frames);
        const double t = d->time();
        EXPECT_NEAR(mascot->transform()->localPosition().x, s.x, 1e-3) << "at " << t;
        EXPECT_NEAR(mascot->transform()->localPosition().y, s.y, 1e-3) << "at " << t;
        EXPECT_EQ(sign->activeSelf(), s.signActive) << "at " << t;
        EXPECT_EQ(skeleton->GetCurrent(0)->animation().name, s.clip) << "at " << t;
    }
    EXPECT_EQ(d->state(), PlayState::Playing);
    // Frame 192 lands exactly on 3 s, so the remaining 16 of these run with the director already
    // stopped.
    frames(32);  // past the end
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"Ping@0.02", "Ping@1.00", "Say bye"}))
        << "each marker once, in time order, the last one at the very end";
    // At t = 3 the last clip counts as active because it reaches the timeline's end; without that
    // rule its final position would come from the frame before.
    EXPECT_NEAR(mascot->transform()->localPosition().y, 2, 1e-4) << "the end is evaluated before stopping";
    EXPECT_EQ(d->state(), PlayState::Paused);
    EXPECT_EQ(d->graph(), nullptr) << "a stopped director drops its graph";
    // Counts the `stopped` event, which must come once although frames go on after the end.
    EXPECT_EQ(stops, 1);
    frames(64);
    EXPECT_EQ(recorder->calls.size(), 3u) << "nothing more after the stop";
}

// The three directors play the same one-second move and differ in their update mode alone.
TEST_F(TimelineTest, GameTimeStandsStillWhilePausedAndUnscaledTimeGoesOn) {
    const std::string text = R"({"tracks": [{"type": "TransformTrack", "name": "Walk", "clips": [
        {"start": 0, "duration": 1, "asset": {"type": "TransformClip", "fields": {"to": [10, 0, 0]}}}]}]})";
    PlayableDirector* scaled = MakeDirector(text);
    PlayableDirector* unscaled = MakeDirector(text, DirectorUpdateMode::UnscaledGameTime);
    PlayableDirector* manual = MakeDirector(text, DirectorUpdateMode::Manual);
    for (PlayableDirector* d : {scaled, unscaled, manual}) {
        // Each one moves its own object, so they cannot disturb each other's position.
        d->SetGenericBinding("Walk", d->gameObject());
        d->Play();
    }
    // The first frame evaluates 0 and then advances within the same Update, so both clock-driven
    // directors stand at 0.125 s.
    harness.StepFrame(0.125);
    Time::SetTimeScale(0);
    harness.StepFrame(0.25);
    harness.StepFrame(0.25);
    EXPECT_NEAR(scaled->time(), 0.125, 1e-6) << "game time stands still at time scale 0";
    // Unscaled time ignores the scale: 0.125 + 0.25 + 0.25 = 0.625 s, which is 6.25 of the 10
    // units.
    EXPECT_NEAR(unscaled->time(), 0.625, 1e-6);
    EXPECT_NEAR(unscaled->transform()->localPosition().x, 6.25, 1e-4);
    Time::SetTimeScale(0.5);
    harness.StepFrame(0.25);
    // Half of 0.25 s is added to the 0.125 s from before the standstill.
    EXPECT_NEAR(scaled->time(), 0.25, 1e-6) << "game time at half speed";
    EXPECT_NEAR(manual->time(), 0, 1e-6) << "a manual director moves only by hand";
    // At 0.875 s of a one-second timeline this director still plays, so its graph exists; reaching
    // the end would have dropped it.
    EXPECT_EQ(unscaled->graph()->GetTimeUpdateMode(), DirectorUpdateMode::UnscaledGameTime);
}

TEST_F(TimelineTest, BehavioursHearPlaybackAndPreviewsApartAndPauseWhenTheirClipEnds) {
    PlayableDirector* d = MakeDirector(R"({"tracks": [{"type": "Test.TraceTrack", "name": "T", "clips": [
        {"start": 1, "duration": 2, "asset": {"type": "Test.TraceAsset"}}]},
        {"type": "SignalTrack", "name": "S", "markers": [{"time": 1.5, "operation": "Ping"}]}]})");
    auto* recorder = d->gameObject()->AddComponent<Recorder>();
    d->SetGenericBinding("S", recorder);
    TraceAsset* asset = TraceOf(d);

    // Scrubbing while stopped: the clip hears a preview, and no marker fires.
    d->SetTime(2);
    d->Evaluate();
    // Before the clip's start at 1 s, so the clip is paused. A preview gives it no closing frame,
    // which is why `previews` stays at 1.
    d->SetTime(0.5);
    d->Evaluate();
    EXPECT_EQ(asset->trace->lines, (std::vector<std::string>{"play (preview)", "pause (preview)"}));
    EXPECT_TRUE(recorder->calls.empty()) << "scrubbing past a marker calls nothing";
    EXPECT_EQ(asset->behaviour->previews, 1);

    // The trace belongs to the asset and lives across graphs, so the preview lines must go before
    // playback is checked.
    asset->trace->lines.clear();
    d->Play();
    // A step of 0 s runs the first-frame part of Update at 0.5 s, where no clip is active, and
    // then returns without advancing.
    harness.StepFrame(0);
    // From 0.5 s to about 1.55 s: the clip starts at 1 s and the marker at 1.5 s is passed.
    harness.StepSeconds(1.05);  // past 1.5 s
    EXPECT_EQ(asset->trace->lines, (std::vector<std::string>{"play"}));
    d->Pause();
    harness.StepSeconds(1.0);
    EXPECT_NEAR(d->time(), 1.55, 0.02) << "a paused director holds its time";
    d->Resume();
    harness.StepSeconds(2.0);  // past 3 s: the clip ends, then the timeline
    // The clip and the timeline both end at 3 s, so the clip is still active when the end is
    // evaluated, and its last "pause" comes from Stop.
    EXPECT_EQ(asset->trace->lines, (std::vector<std::string>{"play", "pause", "play", "pause"}));
    // Resume goes on from about 1.55 s, behind the marker, so it is not passed again.
    EXPECT_EQ(recorder->calls.size(), 1u) << "the marker fired once in playback";
}

// The clip runs from 1 to 5 s, easing in until 2 s and out from 3 s. At 1.5 s the weight is 0.5 /
// 1 and at 4 s it is (5 - 4) / 2, both 0.5.
TEST_F(TimelineTest, WeightsRampOverTheEasesAndClipTimesFollowClipInAndSpeed) {
    PlayableDirector* d = MakeDirector(R"({"tracks": [{"type": "Test.TraceTrack", "name": "T", "clips": [
        {"start": 1, "duration": 4, "clipIn": 0.5, "timeScale": 2, "easeIn": 1, "easeOut": 2,
         "asset": {"type": "Test.TraceAsset", "fields": {"looping": true}}}]}]})");
    const TimelineClip& clip = d->timeline()->tracks()[0]->clips[0];
    struct Case {
        double t;
        float weight;
        // At 1.5 s this is 0.5 + 0.5 * 2 = 1.5. At 2 s it is 2.5, which wraps to 0.5. A value of
        // -1 marks a time before the clip, where the local time is not checked.
        double local;  // clip-in + (t - start) * speed, wrapped at the asset's 2 s
    } cases[] = {{0.5, 0, -1}, {1, 0, 0.5},   {1.5, 0.5, 1.5}, {2, 1, 0.5},
                 {3, 1, 0.5},  {4, 0.5, 0.5}, {5, 0, 0.5}};
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(clip.EvaluateWeight(c.t), c.weight) << "at " << c.t;
        if (c.local >= 0) {
            EXPECT_NEAR(clip.ToLocalTime(c.t), c.local, 1e-9) << "at " << c.t;
        }
    }
    // The same numbers once more, this time as they reach the behaviour through EvaluateAt.
    d->SetTime(1.5);
    d->Evaluate();
    EXPECT_FLOAT_EQ(TraceOf(d)->behaviour->lastWeight, 0.5f) << "the behaviour gets the clip's weight";
    EXPECT_NEAR(TraceOf(d)->behaviour->lastTime, 1.5, 1e-9);
}

TEST_F(TimelineTest, ALoopingDirectorFiresItsMarkersOnEveryRound) {
    // The length is given, since the last marker alone would end the timeline at 0.5 s.
    PlayableDirector* d = MakeDirector(R"({"duration": 1, "tracks": [
        {"type": "SignalTrack", "name": "S", "markers": [{"time": 0, "operation": "Ping"}, {"time": 0.5, "operation": "Ping"}]}]})");
    d->extrapolationMode = DirectorWrapMode::Loop;
    auto* recorder = d->gameObject()->AddComponent<Recorder>();
    d->SetGenericBinding("S", recorder);
    d->Play();
    harness.StepFrame(0);
    // Steps of 0.25 s are exact in binary, so the fourth lands on the end and wraps to 0, where
    // the marker at 0 fires at once. The pings are thus at 0 and 0.5 s of each round, with the
    // last step on the third 0.5.
    for (int i = 0; i < 10; ++i) harness.StepFrame(0.25);  // 2.5 s: rounds at 0, 1 and 2
    EXPECT_EQ(recorder->calls.size(), 6u) << "both markers on each of the three rounds begun";
    EXPECT_NEAR(d->time(), 0.5, 1e-6);
    EXPECT_EQ(d->state(), PlayState::Playing);
}

// The timeline ends with its last markers at 0.2 s, so the step of 0.5 s passes them all in one
// call of FireMarkers. In time order the unbound track's marker at 0.1 s comes before the stop, so
// its warning is still logged.
TEST_F(TimelineTest, MarkersThatStopTheDirectorOrMissTheirTargetAreHandled) {
    PlayableDirector* d = MakeDirector(R"({"tracks": [{"type": "SignalTrack", "name": "S", "markers": [
        {"time": 0.1, "operation": "Dance"}, {"time": 0.1, "operation": "Say"},
        {"time": 0.2, "operation": "StopDirector"}, {"time": 0.2, "operation": "Ping"}]},
        {"type": "SignalTrack", "name": "Unbound", "markers": [{"time": 0.1, "operation": "Ping"}]}]})");
    auto* recorder = d->gameObject()->AddComponent<Recorder>();
    // StopDirector does nothing but record its call unless this is set.
    recorder->director = d;
    d->SetGenericBinding("S", recorder);
    d->Play();
    harness.StepFrame(0);
    harness.StepFrame(0.5);
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"StopDirector"}))
        << "a marker after the one that stopped the director does not fire";
    EXPECT_TRUE(harness.LogContains(LogLevel::Error, "marker 'Dance'")) << harness.LogText();
    // "Say" exists but takes a string, and the marker has no argument, so it is refused like an
    // unknown name.
    EXPECT_TRUE(harness.LogContains(LogLevel::Error, "has no operation 'Say' taking none"))
        << harness.LogText();
    EXPECT_TRUE(harness.LogContains("track 'Unbound' has no bound target")) << harness.LogText();
    EXPECT_EQ(d->state(), PlayState::Paused);
}

TEST_F(TimelineTest, DestroyingAPlayingDirectorPausesItsActiveClips) {
    PlayableDirector* d = MakeDirector(R"({"tracks": [{"type": "Test.TraceTrack", "name": "T", "clips": [
        {"start": 0, "duration": 5, "asset": {"type": "Test.TraceAsset"}}]}]})");
    // Held separately, because the asset and its timeline belong to the director that is about to
    // go.
    auto trace = TraceOf(d)->trace;
    d->Play();
    harness.StepFrames(2);
    Object::Destroy(d->gameObject());
    harness.StepFrames(1);
    // The pause comes from OnDestroy, once, since each paused clip is marked inactive.
    EXPECT_EQ(trace->lines, (std::vector<std::string>{"play", "pause"}));
}

TEST_F(TimelineTest, SceneDataBindsTracksAndAMissingTimelineIsLoggedOnce) {
    // playOnAwake is left at its default of true, so the director tries to play, and fails to
    // load, without any call from the test.
    const char* scene = R"({"objects": [
      {"id": 1, "name": "Mascot", "components": [{"type": "Recorder", "id": 2}]},
      {"id": 3, "name": "Director", "components": [{"type": "PlayableDirector", "id": 4, "fields": {
         "playableAsset": "Timelines/NoSuchTimeline", "timeUpdateMode": "UnscaledGameTime", "extrapolationMode": "Hold",
         "bindings": [{"track": "Signals", "target": {"ref": 2}}]}}]}]})";
    Scene target = SceneManager::CreateScene("Street");
    SceneManager::SetActiveScene(target);
    std::string error;
    ASSERT_TRUE(SceneFile::LoadTextInto(scene, "scene.json", target, error)) << error;
    harness.StepFrames(3);
    auto* d = harness.Find("Director")->GetComponent<PlayableDirector>();
    EXPECT_EQ(d->timeUpdateMode, DirectorUpdateMode::UnscaledGameTime);
    EXPECT_EQ(d->extrapolationMode, DirectorWrapMode::Hold);
    // The reference names the component's id 2, not the object's id 1, so the binding must be the
    // Recorder itself.
    EXPECT_EQ(d->GetBinding("Signals"), harness.Find("Mascot")->GetComponent<Recorder>());
    EXPECT_EQ(harness.CountLog("Resources/Timelines/NoSuchTimeline.json: no such timeline"), 1)
        << harness.LogText();
    // Play reaches EnsureTimeline again, which returns early because the first failure was
    // remembered.
    d->Play();
    EXPECT_EQ(harness.CountLog("no such timeline"), 1) << "a file that failed is not read again";
}

}  // namespace
