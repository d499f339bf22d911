// The playable graph pieces of the timeline sequencer: what a clip's asset makes when a
// director builds its graph (a playable around a behaviour, or the null playable), the
// behaviour's callbacks, the frame information they get, and the capability flags a clip
// asset declares.
//
// A behaviour hears OnBehaviourPlay when its clip starts to play, PrepareFrame and
// ProcessFrame on every evaluation while the clip is active, and OnBehaviourPause when the
// clip pauses or ends (also when the director stops or goes away). FrameData tells real
// playback (Playback: the director plays on its clock) from previews and scrubbing
// (Evaluate: the time was set by hand and evaluated), so a behaviour with side effects
// outside the scene, such as sound, acts only in playback.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/object.h"

namespace Engine {
class FieldVisitor;
}

namespace Engine::Sequencer {

// What a clip asset supports, as flags (the values are those of the authoring format).
enum class ClipCaps : int {
    None = 0,
    Looping = 1,
    Extrapolation = 2,
    ClipIn = 4,
    SpeedMultiplier = 8,
    Blending = 16,
    All = 31,
};
constexpr ClipCaps operator|(ClipCaps a, ClipCaps b) {
    return static_cast<ClipCaps>(static_cast<int>(a) | static_cast<int>(b));
}
constexpr bool HasCap(ClipCaps caps, ClipCaps flag) {
    return (static_cast<int>(caps) & static_cast<int>(flag)) == static_cast<int>(flag);
}

// The clock a director's graph runs on. Manual: only Evaluate and explicit time changes.
enum class DirectorUpdateMode { GameTime, UnscaledGameTime, Manual };

enum class EvaluationType { Evaluate, Playback };

struct FrameData {
    // Seconds the director advanced since the previous evaluation (0 while scrubbing).
    double deltaTime = 0;
    // The clip's blend weight in [0, 1] (ease in and out).
    float weight = 1;
    EvaluationType evaluationType = EvaluationType::Playback;
    // The time was set by hand since the previous evaluation.
    bool seekOccurred = false;
};

class PlayableGraph;
class PlayableBehaviour;

// A small value naming one node of a graph: a behaviour, or nothing (the null playable, a
// silent clip). Only its graph keeps the behaviour alive.
class Playable {
public:
    static Playable Null() { return {}; }
    bool IsNull() const { return !behaviour_; }
    bool IsValid() const { return !IsNull(); }
    PlayableBehaviour* behaviour() const { return behaviour_.get(); }
    PlayableGraph* graph() const { return graph_; }
    int inputCount() const { return inputCount_; }
    // The clip's local time at the last evaluation (clip-in and speed applied), and its
    // local length (the clip's duration times its speed); 0 for the null playable.
    double time() const { return clock_ ? clock_->time : 0; }
    double duration() const { return clock_ ? clock_->duration : 0; }
    void SetTime(double time, double duration) {
        if (clock_) *clock_ = {time, duration};
    }

    // A node of `graph` around `behaviour` (shared: an asset may keep its behaviour as a field)
    // with `inputCount` empty inputs. A null behaviour gives the null playable.
    static Playable Create(PlayableGraph& graph, std::shared_ptr<PlayableBehaviour> behaviour,
                           int inputCount = 0);

private:
    friend class PlayableGraph;
    std::shared_ptr<PlayableBehaviour> behaviour_;
    PlayableGraph* graph_ = nullptr;
    int inputCount_ = 0;
    struct Clock {
        double time = 0;
        double duration = 0;
    };
    std::shared_ptr<Clock> clock_;
};

class PlayableBehaviour {
public:
    virtual ~PlayableBehaviour() = default;
    virtual void OnGraphStart(Playable) {}
    virtual void OnBehaviourPlay(Playable, const FrameData&) {}
    virtual void OnBehaviourPause(Playable, const FrameData&) {}
    virtual void PrepareFrame(Playable, const FrameData&) {}
    // `binding` is the object the clip's track is bound to (null when unbound).
    virtual void ProcessFrame(Playable, const FrameData&, Object* /*binding*/) {}
    virtual void OnPlayableDestroy(Playable) {}
};

// The graph one director builds from its timeline: its clock and the nodes its clips made.
class PlayableGraph {
public:
    explicit PlayableGraph(DirectorUpdateMode mode = DirectorUpdateMode::GameTime,
                           GameObject* owner = nullptr)
        : mode_(mode), owner_(owner) {}
    PlayableGraph(const PlayableGraph&) = delete;
    PlayableGraph& operator=(const PlayableGraph&) = delete;
    // Tells every node it is destroyed.
    ~PlayableGraph();

    DirectorUpdateMode GetTimeUpdateMode() const { return mode_; }
    // The director's object (null outside a director).
    GameObject* owner() const { return owner_.Get(); }
    bool IsPlaying() const { return playing_; }
    void SetPlaying(bool playing) { playing_ = playing; }
    std::size_t nodeCount() const { return nodes_.size(); }

private:
    friend class Playable;
    DirectorUpdateMode mode_;
    Handle<GameObject> owner_;
    bool playing_ = false;
    std::vector<Playable> nodes_;
};

// What a clip holds: it makes the clip's playable, says its natural duration and its
// capabilities, and names itself for the clip's display name.
class PlayableAsset {
public:
    // A clip whose asset has no natural length.
    static constexpr double kDefaultDuration = 5.0;

    virtual ~PlayableAsset() = default;
    // The registered type name ("Kormo.Timeline.AudioPlayClip"), for messages.
    virtual std::string_view TypeName() const = 0;
    // The asset's fields in the timeline file ("fields" of the clip's asset).
    virtual void VisitFields(FieldVisitor&) {}
    // After the fields are read.
    virtual void OnLoaded() {}
    virtual Playable CreatePlayable(PlayableGraph& graph, GameObject* owner) = 0;
    virtual double duration() const { return kDefaultDuration; }
    virtual ClipCaps clipCaps() const { return ClipCaps::None; }
    virtual std::string ToString() const { return name; }

    // The asset's own name (the file's "name" of the asset, or its type's).
    std::string name;
};

}  // namespace Engine::Sequencer
