// Timeline sounds through the audio engine: a track kind whose clips each hold a sound
// request for one clip (AudioPlayClip) or one clip name looked up in the current language
// (AudioPlayName), so that timeline sounds follow the groups, volumes, mutes, the voice
// language and the scene-change block like every other sound. A voice line of another
// language than the standard one may be stretched a little to keep the cutscene's timing.
//
// In a timeline file the request's serialised values sit among the asset's fields:
//   {"type": "Kormo.Timeline.AudioPlayName", "fields": {"clipName": "Intro_Line",
//    "allow_stretching": true, "standard_duration": 4.2, "loop": false, "volume": 1,
//    "stream_group_id": 1, "duplicates_allowed": true}}
// and the track's: {"type": "Kormo.Timeline.AudioPlayTrack", "fields": {"group": 1, "allowDuplicate": true}}.
#pragma once

#include <memory>
#include <string>

#include "audio/controller/sound.h"
#include "engine/timeline/timeline_asset.h"

namespace Kormo::Timeline {

using Engine::Sequencer::ClipCaps;
using Engine::Sequencer::FrameData;
using Engine::Sequencer::Playable;
using Engine::Sequencer::PlayableGraph;

// Plays the request while its clip plays in real playback (never while scrubbing or
// previewing); the sequencer alone decides when the sound ends.
class AudioPlayBehaviour : public Engine::Sequencer::PlayableBehaviour {
public:
    // Turns the request's end monitor off, starts it and keeps the handle.
    void OnBehaviourPlay(Playable playable, const FrameData& info) override;
    // Stops a live handle at once and forgets it.
    void OnBehaviourPause(Playable playable, const FrameData& info) override;
    // The handle's volume follows the clip's blend weight times the request's volume.
    void PrepareFrame(Playable playable, const FrameData& info) override;

    Audio::AudioHandler stream;
    Audio::PlayingSound::Ref playing;
};

// The mixer of an audio track; it has no behaviour of its own.
class BlanderTrackBehaviour : public Engine::Sequencer::PlayableBehaviour {};

class AudioPlayAsset : public Engine::Sequencer::PlayableAsset {
public:
    // The request's serialised values: loop, volume, group and duplicates.
    void VisitFields(Engine::FieldVisitor& v) override;
    // The null playable (a silent clip) when the request has no clips; else a behaviour
    // playable of `audio`, its request ignoring the listener pause exactly when the graph runs
    // on unscaled game time.
    Playable CreatePlayable(PlayableGraph& graph, Engine::GameObject* owner) override;
    // total_duration when the request has clips, else the sequencer's default.
    double duration() const override;
    // Clip-in, speed and blending; looping too when the request loops (29, else 28).
    ClipCaps clipCaps() const override;

    // Sample count / sample frequency, in double precision.
    static double CalculateDuration(const Audio::Clip& clip);
    static double CalculatePitch(const Audio::Clip& clip, double required_duration);

    std::shared_ptr<AudioPlayBehaviour> audio = std::make_shared<AudioPlayBehaviour>();
    double total_duration = 0;

protected:
    // Sets the request's clips; the kind decides them.
    virtual void PrepareClips() = 0;
};

class AudioPlayClip : public AudioPlayAsset {
    TIMELINE_TYPE("Kormo.Timeline.AudioPlayClip")
    // `clip` is a sound's name (Sounds/NonLanguage), read into the clip when loaded.
    void VisitFields(Engine::FieldVisitor& v) override;
    void OnLoaded() override;
    // "Clip: " + the clip's name, or "Audio Clip" without a clip.
    std::string ToString() const override;

    std::string displayName;
    Audio::Clip clip;

protected:
    void PrepareClips() override;

private:
    std::string clipSound_;
};

class AudioPlayName : public AudioPlayAsset {
    TIMELINE_TYPE("Kormo.Timeline.AudioPlayName")
    void VisitFields(Engine::FieldVisitor& v) override;
    // "Res: " + the clip name, or "Audio In Resources" without a name.
    std::string ToString() const override;
    // The clip of that name, current language first (the localization's GetSound).
    static Audio::Clip GetClip(const std::string& clipName);

    std::string displayName;
    std::string clipName;
    double standard_duration = 0;
    bool allow_stretching = false;

protected:
    void PrepareClips() override;

private:
    void SetupStretching(const Audio::Clip& clip);
};

class AudioPlayTrack : public Engine::Sequencer::TrackAsset {
    TIMELINE_TYPE("Kormo.Timeline.AudioPlayTrack")
    void VisitFields(Engine::FieldVisitor& v) override;
    // Refreshes the track each time it is enabled.
    void OnEnable() override { RefreshTrack(); }
    void OnBeforeSerialize() override { TrackAsset::OnBeforeSerialize(); }
    Playable CreateTrackMixer(PlayableGraph& graph, Engine::GameObject* owner, int inputCount) override;

    // Refreshes every clip in order; an exception stops the walk and is logged ("Audio Track").
    void RefreshTrack();
    // Hands the track's group, duplicates and mixer group, the clip's clip-in (start time) and
    // speed (pitch) to the clip's request, and the asset's text form to the clip's name.
    void RefreshClip(Engine::Sequencer::TimelineClip& clip);
    // "Play " + the group's default name.
    void ResetName();
    void RefreshName() {}

    int group = 0;
    bool allowDuplicate = true;
    Audio::OutputGroup mixerGroup;
    std::shared_ptr<BlanderTrackBehaviour> blenderBehaviour = std::make_shared<BlanderTrackBehaviour>();
};

}  // namespace Kormo::Timeline

namespace Kormo::Timeline {

// Registers the three kinds with the timeline's registry, and under their obsolete names
// ("KormoObsolete.AudioPlayClip", ...) thin kinds that older timeline files name and that
// behave exactly like them.
void RegisterAudioTimelineTypes();

}  // namespace Kormo::Timeline
