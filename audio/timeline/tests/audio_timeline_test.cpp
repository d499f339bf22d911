// The timeline's audio track on the framework's test boot, heard through the loopback mixer:
// capability flags, durations and text forms; the stretching of voice lines of another
// language; the track's refresh of its clips (and its messages for clips it cannot play);
// sounds that play only in real playback, follow the clip's weight, stop with their clip,
// go on while the game is paused on an unscaled timeline and stay silent during a scene
// change; and the obsolete names, which behave like their bases.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "audio/controller/audio_controller.h"
#include "audio/timeline/audio_timeline.h"
#include "engine/audio/audio_device.h"
#include "engine/testing/tones.h"
#include "engine/timeline/director.h"
#include "engine/timeline/tracks.h"
#include "framework/localization/localization_manager.h"
#include "framework/scenes/scene_loader.h"
#include "framework/testing/test_boot.h"
#include "framework/testing/tone_storage.h"
#include "framework/utility/pause_manager.h"

namespace {

using Engine::AudioDevice;
using Engine::Sequencer::ClipCaps;
using Engine::Sequencer::DirectorUpdateMode;
using Engine::Sequencer::EvaluationType;
using Engine::Sequencer::FrameData;
using Engine::Sequencer::PlayableDirector;
using Engine::Sequencer::TimelineAsset;
using Engine::Testing::MakeTone;
using Kormo::Audio::Clip;
using Kormo::Timeline::AudioPlayAsset;
using Kormo::Timeline::AudioPlayClip;
using Kormo::Timeline::AudioPlayName;
using Kormo::Timeline::AudioPlayTrack;
using Language = Languages::Language;

// The tests' tone storage with "Hum" shared by all languages and "Line" in the loaded one.
class LineStorage : public Kormo::Testing::ToneStorage {
public:
    // The length of "Line" is a parameter, so that a test can pose as a translation longer or
    // shorter than the reference.
    explicit LineStorage(float lineSeconds) {
        AddSound(MakeTone({.name = "Line", .seconds = lineSeconds, .frequency = 8000}), language_sounds);
        Add(MakeTone({.name = "Hum", .seconds = 3.f}));
    }
    using Kormo::Testing::ToneStorage::InitLanguage;
    // Only notes the language: the sounds were added in the constructor, so there is nothing to
    // load.
    void InitLanguage(Language lang) override { loaded_lang = lang; }
};

// Joins the boot, an audio device with capture on and a storage of known tones, so that the tests
// can check both the requests and the sound that comes out. Timelines are written as JSON text and
// run through a director.
class AudioTimelineTest : public ::testing::Test {
protected:
    AudioTimelineTest() : boot({.afterFirstScene = false}) {}
    void SetUp() override {
        ASSERT_TRUE(AudioDevice::Open({}));
        // PeakOver reads the captured output, so capture has to be on before a test steps time.
        AudioDevice::SetCapture(true);
        UseStorage(1.f, Language::English);
        // The tests parse timelines by type name, so the kinds have to be registered first.
        Kormo::Timeline::RegisterAudioTimelineTypes();
    }
    // The pause is shared state, so a test must not leave it on for the next one.
    void TearDown() override { Kormo::PauseManager::SetPause(false); }
    // Initialising again replaces the storage, which lets a test change the line's length and the
    // language midway.
    static void UseStorage(float lineSeconds, Language lang) {
        Kormo::LocalizationManager::Initialize(std::make_unique<LineStorage>(lineSeconds), lang);
    }
    static std::unique_ptr<TimelineAsset> Parse(const std::string& text) {
        std::string error;
        auto t = TimelineAsset::Parse(text, "Cutscene", error);
        // On failure the parser's own message is shown. The test goes on with a null timeline.
        EXPECT_NE(t, nullptr) << error;
        return t;
    }
    PlayableDirector* MakeDirector(const std::string& text,
                                   DirectorUpdateMode mode = DirectorUpdateMode::GameTime) {
        auto* d = Engine::GameObject::Create("Director")->AddComponent<PlayableDirector>();
        // The timeline must start when a test calls Play, not by itself on the first frame.
        d->playOnAwake = false;
        d->timeUpdateMode = mode;
        d->SetTimeline(Parse(text));
        return d;
    }
    static AudioPlayAsset* AssetOf(const PlayableDirector* d, std::size_t track = 0, std::size_t clip = 0) {
        // Gives null when the clip has no asset or one that is not an audio kind. The two indices
        // are not checked, so they must exist in the timeline.
        return dynamic_cast<AudioPlayAsset*>(d->timeline()->tracks()[track]->clips[clip].asset.get());
    }
    // The loudest captured sample over the next seconds. The buffer is cleared first, so earlier
    // sound does not count, and 0 means silence.
    float PeakOver(double seconds) {
        AudioDevice::ClearCaptured();
        boot.harness().StepSeconds(seconds);
        return Engine::Testing::Peak(AudioDevice::Captured());
    }
    Kormo::Testing::TestBoot boot;
};

// A track with one clip of `asset` from 1 s to 3 s.
std::string OneClip(const std::string& asset, const std::string& clipExtra = "",
                    const std::string& track = "{}") {
    // clipExtra is put directly behind the duration, so it has to begin with a comma, as in ',
    // "easeIn": 0.5'. track is the whole object of the track's fields.
    return R"({"name": "Cutscene", "tracks": [{"type": "Kormo.Timeline.AudioPlayTrack", "name": "Sound", "fields": )" +
           track + R"(, "clips": [{"start": 1, "duration": 2)" + clipExtra + R"(, "asset": )" + asset +
           "}]}]}";
}

TEST_F(AudioTimelineTest, CapabilitiesDurationsAndTextForms) {
    auto clip = std::make_shared<AudioPlayClip>();
    EXPECT_EQ(static_cast<int>(clip->clipCaps()), 28) << "clip-in, speed and blending";
    clip->audio->stream.loop = true;
    EXPECT_EQ(static_cast<int>(clip->clipCaps()), 29) << "and looping with a looping request";
    EXPECT_EQ(clip->ToString(), "Audio Clip");
    // The request has no clips until PrepareClips runs, so the sequencer's default length applies.
    EXPECT_DOUBLE_EQ(clip->duration(), Engine::Sequencer::PlayableAsset::kDefaultDuration) << "no clips";

    // 1.5 s at 22050 Hz make 33075 samples, the figure expected below.
    const Clip tone = MakeTone({.name = "Beep", .seconds = 1.5f, .frequency = 22050});
    EXPECT_DOUBLE_EQ(AudioPlayAsset::CalculateDuration(tone), 33075.0 / 22050.0);
    EXPECT_DOUBLE_EQ(AudioPlayAsset::CalculatePitch(tone, 3.0), 0.5);
    // Assigning the clip does not touch the request. CreatePlayable fills it, which is why
    // duration() gives 1.5 only after that call.
    clip->clip = tone;
    Engine::Sequencer::PlayableGraph graph;
    EXPECT_FALSE(clip->CreatePlayable(graph, nullptr).IsNull());
    EXPECT_EQ(clip->ToString(), "Clip: Beep");
    EXPECT_DOUBLE_EQ(clip->duration(), 1.5);

    AudioPlayName named;
    EXPECT_EQ(named.ToString(), "Audio In Resources");
    named.clipName = "Line";
    EXPECT_EQ(named.ToString(), "Res: Line");

    AudioPlayTrack track;
    // The first three groups have names; 4 stands for one without, which shows its number.
    for (auto [group, name] :
         {std::pair{0, "Play FX"}, {1, "Play VOICE"}, {2, "Play MUSIC"}, {4, "Play Id 4"}}) {
        track.group = group;
        track.ResetName();
        EXPECT_EQ(track.name, name);
    }
}

TEST_F(AudioTimelineTest, UnknownOrEmptyNamesAndMissingClipsMakeSilentClips) {
    Engine::Sequencer::PlayableGraph graph;
    // The same object is used for all four names, so a clip left over from an earlier step would
    // show up in a later one.
    AudioPlayName named;
    EXPECT_TRUE(named.CreatePlayable(graph, nullptr).IsNull()) << "an empty name";
    named.clipName = "NoSuchLine";
    EXPECT_TRUE(named.CreatePlayable(graph, nullptr).IsNull()) << "an unknown name";
    // Stored as "Line", asked for as "line".
    named.clipName = "line";
    EXPECT_FALSE(named.CreatePlayable(graph, nullptr).IsNull()) << "names ignore case";
    named.clipName = "";
    EXPECT_TRUE(named.CreatePlayable(graph, nullptr).IsNull()) << "clearing the name clears the clip";
    // Neither a clip nor a sound name is set, so nothing is looked up and the request stays empty.
    AudioPlayClip empty;
    EXPECT_TRUE(empty.CreatePlayable(graph, nullptr).IsNull());
}

TEST_F(AudioTimelineTest, VoiceLinesOfOtherLanguagesStretchToTheStandardLinesTiming) {
    // Each case gives the language, the line's real length, the reference before, and whether
    // stretching is allowed, followed by the pitch, total length and reference expected after.
    // Russian is the standard language here, so an English line counts as a translation.
    struct Case {
        Language lang;
        float line;
        double standard;
        bool allow;
        float pitch;
        double total;
        double standardAfter;
        const char* what;
    } cases[] = {
        {Language::English, 11.5f, 10, true, 1.15f, 10, 10, "a longer translation plays faster to keep 10 s"},
        {Language::English, 13.f, 10, true, 1.15f, 13 / 1.15, 10, "capped at 15 % faster"},
        {Language::English, 9.f, 10, true, 0.9f, 10, 10, "a shorter one plays slower"},
        {Language::English, 7.f, 10, true, 0.85f, 7 / 0.85, 10, "capped at 15 % slower"},
        {Language::Russian, 12.f, 10, true, 1.f, 12, 12, "the standard language sets the reference"},
        {Language::English, 12.f, 0.05, true, 1.f, 12, 12, "no usable reference yet: this line sets it"},
        {Language::English, 12.f, 10, false, 1.f, 12, 10, "without stretching the line keeps its length"},
    };
    for (const Case& c : cases) {
        // Installs a storage whose "Line" has this case's length before the lookup by name.
        UseStorage(c.line, c.lang);
        AudioPlayName named;
        named.clipName = "Line";
        named.standard_duration = c.standard;
        named.allow_stretching = c.allow;
        Engine::Sequencer::PlayableGraph graph;
        // The stretching happens inside CreatePlayable, so this call has to come before the checks
        // on pitch and lengths.
        ASSERT_FALSE(named.CreatePlayable(graph, nullptr).IsNull()) << c.what;
        // A 9 s line against 10 s gives 9 / 10 = 0.9, and played at that speed it lasts 9 / 0.9 =
        // 10 s.
        EXPECT_NEAR(named.audio->stream.pitch, c.pitch, 1e-5) << c.what;
        EXPECT_NEAR(named.total_duration, c.total, 1e-4) << c.what;
        EXPECT_NEAR(named.duration(), c.total, 1e-4) << c.what;
        // The reference changes in two cases only: for the standard language, from 10 to 12, and
        // for the unusable 0.05, also to 12. A stretched translation leaves it alone.
        EXPECT_NEAR(named.standard_duration, c.standardAfter, 1e-4) << c.what;
    }
}

TEST_F(AudioTimelineTest, TheTrackHandsItsSettingsToItsClipsAndNamesWhatItCannotPlay) {
    // Five clips take the different ways through RefreshClip: a name, a plain object, an asset of
    // a kind that is not audio, no asset at all, and a sound.
    PlayableDirector* d =
        MakeDirector(R"({"name": "Intro", "tracks": [{"type": "Kormo.Timeline.AudioPlayTrack",
        "name": "Voice", "fields": {"group": 1, "allowDuplicate": false}, "clips": [
        {"start": 0, "duration": 2, "clipIn": 0.25, "timeScale": 1.5, "asset": {"type": "Kormo.Timeline.AudioPlayName",
                                                                              "fields": {"clipName": "Line"}}},
        {"start": 2, "duration": 1, "asset": {"type": "Object", "name": "Leftover"}},
        {"start": 3, "duration": 1, "asset": {"type": "TransformClip", "name": "Walk"}},
        {"start": 4, "duration": 1},
        {"start": 5, "duration": 1, "asset": {"type": "Kormo.Timeline.AudioPlayClip", "fields": {"clip": "Hum"}}}]}]})");
    d->Evaluate();  // enables the timeline: the track refreshes its clips
    const auto& clips = d->timeline()->tracks()[0]->clips;
    const auto& request = AssetOf(d)->audio->stream;
    // The clip's own fields name no group, so the 1 can only come from the track.
    EXPECT_EQ(request.stream_group_id, 1);
    EXPECT_FALSE(request.duplicates_allowed);
    EXPECT_FLOAT_EQ(request.start_time, 0.25f) << "the clip-in is the start time";
    EXPECT_FLOAT_EQ(request.pitch, 1.5f) << "the speed multiplier is the pitch";
    EXPECT_EQ(clips[0].displayName, "Res: Line");
    // The last clip is refreshed as well, so the two unplayable clips and the empty one before it
    // did not end the walk.
    EXPECT_EQ(clips[4].displayName, "Clip: Hum");
    // A plain object is reported with its name, "Leftover", in the place of the type.
    EXPECT_TRUE(boot.harness().LogContains(
        Engine::LogLevel::Warning, "KORMO Audio Track found unknown Clip type Leftover in Timeline: Intro"))
        << boot.harness().LogText();
    // Another kind of asset is an error, not a warning, and its message gives both type and name.
    EXPECT_TRUE(boot.harness().LogContains(
        Engine::LogLevel::Error,
        "KORMO Audio Track found not supported Clip of TransformClip with name Walk in Timeline: Intro"))
        << boot.harness().LogText();
}

TEST_F(AudioTimelineTest, SoundsPlayOnlyInPlaybackFollowTheWeightAndStopWithTheirClip) {
    // The clip runs from 1 s to 3 s and eases in until 1.5 s, so its weight is 0.5 at 1.25 s.
    PlayableDirector* d = MakeDirector(
        OneClip(R"({"type": "Kormo.Timeline.AudioPlayClip", "fields": {"clip": "Hum", "volume": 0.8}})",
                R"(, "easeIn": 0.5)"));
    // Scrubbing across the clip plays nothing.
    for (double t : {1.2, 2.0, 2.9}) {
        // Setting the time and evaluating is not real playback, so OnBehaviourPlay returns before
        // it starts the sound.
        d->SetTime(t);
        d->Evaluate();
    }
    EXPECT_EQ(PeakOver(0.1), 0.f) << "scrubbing plays no sound";
    // Ends the scrubbing, so that Play begins ahead of the clip and the next 0.9 s are silent.
    d->Stop();

    d->Play();
    EXPECT_EQ(PeakOver(0.9), 0.f) << "silent before the clip";
    boot.harness().StepSeconds(0.35);  // 1.25 s: half-way through the ease-in
    // Keeps its own reference, because the behaviour drops its handle when the clip ends and the
    // test still asks this one afterwards.
    auto handle = AssetOf(d)->audio->playing;
    ASSERT_TRUE(handle && handle->IsPlaying());
    // About 0.4 is expected. The margin of 0.04 allows for the time being stepped in whole frames.
    EXPECT_NEAR(handle->Volume(), 0.8f * 0.5f, 0.8f * 0.05f) << "weight times the request's volume";
    // Now at about 1.75 s, past the end of the ease-in.
    boot.harness().StepSeconds(0.5);
    EXPECT_NEAR(handle->Volume(), 0.8f, 1e-5) << "full weight after the ease-in";
    EXPECT_GT(PeakOver(0.2), 0.f);
    boot.harness().StepSeconds(1.2);  // past 3 s
    EXPECT_FALSE(handle->IsPlaying()) << "the clip's end stops its sound";
    EXPECT_EQ(AssetOf(d)->audio->playing, nullptr) << "and forgets the handle";
    EXPECT_EQ(PeakOver(0.2), 0.f);
}

TEST_F(AudioTimelineTest, AnUnscaledTimelinesSoundGoesOnWhileTheGameIsPaused) {
    // The two modes differ only in the graph's update mode, from which CreatePlayable decides
    // whether the sound ignores the pause.
    for (DirectorUpdateMode mode : {DirectorUpdateMode::UnscaledGameTime, DirectorUpdateMode::GameTime}) {
        PlayableDirector* d = MakeDirector(
            OneClip(R"({"type": "Kormo.Timeline.AudioPlayClip", "fields": {"clip": "Hum"}})"), mode);
        // Starts inside the clip, so the sound is running after two frames.
        d->SetTime(1.1);
        d->Play();
        boot.harness().StepFrames(2);
        auto handle = AssetOf(d)->audio->playing;
        ASSERT_TRUE(handle && handle->IsPlaying());
        const bool unscaled = mode == DirectorUpdateMode::UnscaledGameTime;
        EXPECT_EQ(handle->IgnoreListenerPause(), unscaled);
        Kormo::PauseManager::SetPause(true);
        // Read after the pause has begun, so a halted sound must still show exactly this time
        // later.
        const float at = handle->Time();
        boot.harness().StepSeconds(0.3);
        if (unscaled)
            EXPECT_GT(handle->Time(), at + 0.2f) << "plays on while paused";
        else
            EXPECT_FLOAT_EQ(handle->Time(), at) << "a game-time timeline's sound halts with the game";
        // Lifted before the director goes, so the next pass starts unpaused.
        Kormo::PauseManager::SetPause(false);
        Engine::Object::Destroy(d->gameObject());
        // Lets the destruction take effect before the handle is asked.
        boot.harness().StepFrames(1);
        EXPECT_FALSE(handle->IsPlaying()) << "destroying the director stops its sound";
    }
}

TEST_F(AudioTimelineTest, AClipThatStartsDuringASceneChangeStaysSilent) {
    using SceneLoader = Kormo::SceneManagement::SceneLoaderBase;
    PlayableDirector* d =
        MakeDirector(OneClip(R"({"type": "Kormo.Timeline.AudioPlayClip", "fields": {"clip": "Hum"}})"));
    // Enables the timeline, so the track has handed its settings to the request before the
    // behaviour is called by hand.
    d->Evaluate();
    AudioPlayAsset* asset = AssetOf(d);
    ASSERT_NE(Kormo::Audio::AudioControllerBase::GetGroup(0), nullptr);  // the front end listens from now
    bool obscured = false, silent = false;
    // Runs at the moment the screen is covered and calls the behaviour directly, so the start
    // falls inside the scene change without a director having to be timed to it.
    const Engine::Action look([&] {
        obscured = true;
        // Used as constructed, it has to count as real playback; otherwise OnBehaviourPlay would
        // return before it asked for a sound.
        FrameData playback;
        asset->audio->OnBehaviourPlay({}, playback);
        // A refused start hands back the shared empty handle, and the comparison is with that
        // handle.
        silent = asset->audio->playing == Kormo::Audio::PlayingSound::Empty();
        // Drops the handle again, so the behaviour is left as before.
        asset->audio->OnBehaviourPause({}, playback);
    });
    // The delegate has a name so that the same one can be taken off again below.
    SceneLoader::OnScreenObscured() += look;
    ASSERT_TRUE(SceneLoader::SimulateTransition(Engine::Action([] {}), {}, 0.5f));
    // The limit of 300 frames turns a screen that never gets covered into a failed assertion
    // instead of an endless loop.
    for (int i = 0; i < 300 && !obscured; ++i) boot.harness().StepFrames(1);
    // Taken off before the locals it refers to go out of scope.
    SceneLoader::OnScreenObscured() -= look;
    ASSERT_TRUE(obscured);
    EXPECT_TRUE(silent) << "the refused sound leaves the clip silent";
    // Brings the transition to its end, so it is not left running when the test finishes.
    boot.FinishTransition();
}

TEST_F(AudioTimelineTest, TheObsoleteNamesLoadAndBehaveLikeTheirBases) {
    PlayableDirector* d = MakeDirector(R"({"name": "Old", "tracks": [{"type": "KormoObsolete.AudioPlayTrack",
        "name": "Old", "fields": {"group": 2}, "clips": [
        {"start": 0, "duration": 1, "asset": {"type": "KormoObsolete.AudioPlayClip", "fields": {"clip": "Hum"}}},
        {"start": 1, "duration": 1, "asset": {"type": "KormoObsolete.AudioPlayName", "fields": {"clipName": "Line"}}}]}]})");
    d->Evaluate();
    // The casts name the base kinds, which proves that the obsolete types load as kinds derived
    // from them.
    ASSERT_NE(dynamic_cast<AudioPlayTrack*>(d->timeline()->tracks()[0].get()), nullptr);
    ASSERT_NE(dynamic_cast<AudioPlayClip*>(AssetOf(d, 0, 0)), nullptr);
    ASSERT_NE(dynamic_cast<AudioPlayName*>(AssetOf(d, 0, 1)), nullptr);
    // The asset's fields give no group, so the 2 shows that the inherited refresh ran.
    EXPECT_EQ(AssetOf(d, 0, 1)->audio->stream.stream_group_id, 2) << "refreshed like the base track";
    EXPECT_EQ(d->timeline()->tracks()[0]->clips[1].displayName, "Res: Line");
    d->Play();
    // The first clip starts at 0 s, so two frames are enough for its sound to be playing.
    boot.harness().StepFrames(2);
    EXPECT_TRUE(AssetOf(d)->audio->playing && AssetOf(d)->audio->playing->IsPlaying());
}

}  // namespace
