// The director: a scene component that plays a timeline asset on scaled or unscaled game
// time (or only by hand), binding each track by name to a scene object.
//
//   {"type": "PlayableDirector", "fields": {"playableAsset": "Timelines/Intro",
//     "playOnAwake": true, "timeUpdateMode": "GameTime", "extrapolationMode": "None",
//     "bindings": [{"track": "Walk", "target": {"ref": 12}}]}}
//
// Playing, each Update advances the time by the frame's scaled (GameTime) or unscaled
// (UnscaledGameTime) delta and evaluates the graph for real playback: clips that start hear
// OnBehaviourPlay, active ones PrepareFrame and ProcessFrame, ending ones OnBehaviourPause;
// signal markers passed since the previous frame call their operation on the track's bound
// component, in time order (a marker at the start time fires on the first frame). The first
// frame after Play evaluates the start time. At the end: "None" evaluates the end, then stops;
// "Hold" keeps evaluating the end; "Loop" wraps to 0. Setting the time by hand and Evaluate
// is a preview (scrubbing): behaviours see EvaluationType::Evaluate and no marker fires.
// Stop pauses every active clip, drops the graph and goes back to the initial time.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/delegate.h"
#include "engine/core/fields.h"
#include "engine/timeline/timeline_asset.h"

namespace Engine::Sequencer {

enum class DirectorWrapMode { Hold, Loop, None };
enum class PlayState { Paused, Playing };

struct TrackBinding {
    std::string track;
    Handle<Object> target;
    void VisitFields(FieldVisitor& v);
};

class PlayableDirector : public Component {
    ENGINE_COMPONENT(PlayableDirector)
public:
    PlayableDirector();
    ~PlayableDirector() override;
    void VisitFields(FieldVisitor& visitor) override;
    void OnEnable() override;
    void Update() override;
    void OnDestroy() override;

    // Builds the graph (when there is none) and plays from the present time.
    void Play();
    // Pauses every active clip and holds the time; Resume plays on.
    void Pause();
    void Resume();
    void Stop();
    // Evaluates the present time as a preview (no signals, EvaluationType::Evaluate),
    // building the graph when there is none.
    void Evaluate();

    double time() const { return time_; }
    // Sets the time by hand (a seek); the next evaluation sees seekOccurred.
    void SetTime(double time);
    double duration() const;
    PlayState state() const { return playing_ && !paused_ ? PlayState::Playing : PlayState::Paused; }
    const TimelineAsset* timeline() const { return timeline_.get(); }
    // Replaces the asset (tests, code): drops the graph; the next Play builds it anew.
    void SetTimeline(std::unique_ptr<TimelineAsset> timeline);
    const PlayableGraph* graph() const { return graph_.get(); }

    Object* GetBinding(std::string_view track) const;
    void SetGenericBinding(std::string_view track, Object* target);

    // Raised when playback stops (the end of a "None" timeline, or Stop while playing).
    Event<void()> stopped;

    std::string playableAsset;
    bool playOnAwake = true;
    DirectorUpdateMode timeUpdateMode = DirectorUpdateMode::GameTime;
    DirectorWrapMode extrapolationMode = DirectorWrapMode::None;
    float initialTime = 0;
    std::vector<TrackBinding> bindings;

private:
    struct ClipState {
        Playable playable;
        bool active = false;
    };
    struct TrackState {
        TrackAsset* track = nullptr;
        Playable mixer;
        std::vector<ClipState> clips;
    };

    bool EnsureTimeline();
    bool BuildGraph();
    void DropGraph();
    // Evaluates time `t` of every track; `advanced` is the time since the previous evaluation.
    void EvaluateAt(double t, double advanced, EvaluationType type);
    // Fires the markers in (from, to] (and at `from` too when `inclusive`); false when a call
    // stopped this director.
    bool FireMarkers(double from, double to, bool inclusive);
    void PauseActiveClips(EvaluationType type);

    std::unique_ptr<TimelineAsset> timeline_;
    bool loadFailed_ = false;
    std::unique_ptr<PlayableGraph> graph_;
    std::vector<TrackState> tracks_;
    double time_ = 0;
    bool playing_ = false;
    bool paused_ = false;
    bool firstFrame_ = false;
    bool seekOccurred_ = false;
    // Bumped by Stop and a new graph, so a marker's call that stops or rebuilds is noticed.
    unsigned generation_ = 0;
};

// Registers PlayableDirector, its operations (Play, Pause, Resume, Stop, Evaluate) and the
// built-in track and clip-asset kinds.
void RegisterTimelineTypes();

}  // namespace Engine::Sequencer
