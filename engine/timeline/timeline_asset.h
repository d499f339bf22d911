// Timeline assets: tracks of clips and signal markers, read from a JSON resource, and the
// registry of the track and clip-asset kinds that such a file may name.
//
//   {"name": "Intro", "duration": 8,                        (duration: optional, else the
//    "tracks": [                                              last clip end or marker)
//      {"type": "TransformTrack", "name": "Walk", "muted": false, "fields": {...},
//       "clips": [{"start": 0, "duration": 2, "clipIn": 0, "timeScale": 1,
//                  "easeIn": 0.5, "easeOut": 0.5, "displayName": "walk in",
//                  "asset": {"type": "TransformClip", "name": "walk",
//                            "fields": {"from": [-6, 0, 0], "to": [0, 0, 0], "ease": "OutQuad"}}}]},
//      {"type": "SignalTrack", "name": "Signals",
//       "markers": [{"time": 2, "operation": "Wave"}, {"time": 3, "operation": "Say", "argument": "hi"}]}]}
//
// Every key must be known and every type registered: anything else refuses the whole file
// with an error that names the file, the track, the clip and the field. A clip without
// "asset" is kept without one; "duration" left out takes the asset's natural duration.
// Tracks know nothing of scene objects: a director binds each track by its name.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "engine/timeline/playable.h"

// Inside a track or clip-asset class: the name a timeline file gives its "type".
#define TIMELINE_TYPE(Name)                             \
public:                                                 \
    static constexpr std::string_view kTypeName = Name; \
    std::string_view TypeName() const override {        \
        return kTypeName;                               \
    }

namespace Engine::Sequencer {

class TimelineAsset;

struct TimelineClip {
    double start = 0;
    double duration = PlayableAsset::kDefaultDuration;
    // Seconds of the asset skipped at the clip's start, and its speed multiplier.
    double clipIn = 0;
    double timeScale = 1;
    double easeInDuration = 0;
    double easeOutDuration = 0;
    std::string displayName;
    std::shared_ptr<PlayableAsset> asset;

    double end() const { return start + duration; }
    // The blend weight at timeline time `t`: linear ramps up over the ease-in from the start
    // and down over the ease-out to the end, 1 between, 0 outside the clip.
    float EvaluateWeight(double t) const;
    // The asset's local time at timeline time `t`, wrapped when the asset loops.
    double ToLocalTime(double t) const;
};

// A marker that calls an operation of the component its track is bound to, with one
// string argument when `argument` is set.
struct SignalMarker {
    double time = 0;
    std::string operation;
    std::optional<std::string> argument;
};

class TrackAsset {
public:
    virtual ~TrackAsset() = default;
    virtual std::string_view TypeName() const = 0;
    virtual void VisitFields(FieldVisitor&) {}
    // Each time a director enables the timeline (before its graph is built).
    virtual void OnEnable() {}
    virtual void OnBeforeSerialize() {}
    // The track's mixer node; the null playable when the track has none.
    virtual Playable CreateTrackMixer(PlayableGraph&, GameObject* /*owner*/, int /*inputCount*/) {
        return Playable::Null();
    }

    std::string name;
    bool muted = false;
    std::vector<TimelineClip> clips;
    std::vector<SignalMarker> markers;
    // The timeline that holds this track (set by the timeline).
    const TimelineAsset* timelineAsset = nullptr;
};

class TimelineAsset {
public:
    // Reads a timeline file's text; null with `error` when anything is wrong.
    static std::unique_ptr<TimelineAsset> Parse(std::string_view text, std::string_view source,
                                                std::string& error);
    // The resource <path>.json (Resources), or null with `error`.
    static std::unique_ptr<TimelineAsset> Load(std::string_view path, std::string& error);

    // Adds a track it then owns (for assets made in code).
    TrackAsset& AddTrack(std::unique_ptr<TrackAsset> track);
    const std::vector<std::unique_ptr<TrackAsset>>& tracks() const { return tracks_; }
    TrackAsset* FindTrack(std::string_view name) const;
    // The fixed duration when one was given, else the latest clip end or marker time.
    double duration() const;

    std::string name;
    std::optional<double> fixedDuration;

private:
    std::vector<std::unique_ptr<TrackAsset>> tracks_;
};

// The kinds a timeline file may name. Program configuration like the component registry:
// each module registers its kinds once from its Register...Types(). Registering the same
// type under its name again does nothing; another type under a taken name is refused (logged).
class TimelineTypes {
public:
    template <class T>
    static bool RegisterTrack() {
        return AddTrack(T::kTypeName, typeid(T),
                        [] { return std::unique_ptr<TrackAsset>(std::make_unique<T>()); });
    }
    template <class T>
    static bool RegisterAsset() {
        return AddAsset(T::kTypeName, typeid(T),
                        [] { return std::shared_ptr<PlayableAsset>(std::make_shared<T>()); });
    }
    static std::unique_ptr<TrackAsset> CreateTrack(std::string_view name);
    static std::shared_ptr<PlayableAsset> CreateAsset(std::string_view name);
    // Forgets every kind (tests).
    static void Reset();

private:
    static bool AddTrack(std::string_view name, std::type_index type,
                         std::function<std::unique_ptr<TrackAsset>()> make);
    static bool AddAsset(std::string_view name, std::type_index type,
                         std::function<std::shared_ptr<PlayableAsset>()> make);
};

}  // namespace Engine::Sequencer
