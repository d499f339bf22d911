// The director of director.h and the timeline module's registration.
#include "engine/timeline/director.h"

#include <algorithm>
#include <exception>

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/typeregistry.h"
#include "engine/timeline/tracks.h"

namespace Engine::Sequencer {
namespace {

// The numbers follow the order of DirectorUpdateMode in playable.h. Reordering that enum without
// changing them would make a scene's "Manual" load as another mode.
constexpr EnumValue kUpdateModes[] = {{"GameTime", 0}, {"UnscaledGameTime", 1}, {"Manual", 2}};
// Numbered in the order of DirectorWrapMode, where 0 is Hold although the field's default is None.
constexpr EnumValue kWrapModes[] = {{"Hold", 0}, {"Loop", 1}, {"None", 2}};

// "Recorder on 'Mascot'", or the game object's name, for messages.
std::string Describe(const Object& target) {
    // A component is told by its type and its object's name, with a blank name when it has no
    // object. Another kind of object falls through to its own name.
    if (auto* c = dynamic_cast<const Component*>(&target))
        return std::string(c->TypeName()) + " on '" + (c->gameObject() ? c->gameObject()->name() : "") + "'";
    return "'" + target.name() + "'";
}

}  // namespace

// The strings are the keys of one entry of "bindings" in scene data, so renaming one breaks saved
// scenes.
void TrackBinding::VisitFields(FieldVisitor& v) {
    v.Field("track", track);
    v.Field("target", target);
}

PlayableDirector::PlayableDirector() = default;
PlayableDirector::~PlayableDirector() = default;

// The two mode fields pass their name tables along, so a scene file can say "Loop" instead of a
// number.
void PlayableDirector::VisitFields(FieldVisitor& v) {
    v.Field("playableAsset", playableAsset);
    v.Field("playOnAwake", playOnAwake);
    v.Field("timeUpdateMode", timeUpdateMode, kUpdateModes);
    v.Field("extrapolationMode", extrapolationMode, kWrapModes);
    v.Field("initialTime", initialTime);
    v.Field("bindings", bindings);
}

// Play starts from time_, so the initial time has to be set before it. A director that is already
// playing is left alone and keeps its place.
void PlayableDirector::OnEnable() {
    if (!playOnAwake || playing_) return;
    time_ = initialTime;
    Play();
}

// Clips are paused while tracks_ still holds them, then the graph goes. Unlike Stop, this does not
// raise `stopped`.
void PlayableDirector::OnDestroy() {
    if (playing_) PauseActiveClips(EvaluationType::Playback);
    playing_ = false;
    DropGraph();
}

// Loads the asset on first use and keeps it. A failure is remembered in loadFailed_, so repeated
// calls to Play neither read the file nor log again; SetTimeline clears the flag.
bool PlayableDirector::EnsureTimeline() {
    if (timeline_) return true;
    if (loadFailed_) return false;
    if (playableAsset.empty()) {
        Log::Warning("PlayableDirector on '" + gameObject()->name() + "': no timeline to play");
        loadFailed_ = true;
        return false;
    }
    std::string error;
    timeline_ = TimelineAsset::Load(playableAsset, error);
    if (!timeline_) {
        Log::Error("PlayableDirector on '" + gameObject()->name() + "': " + error);
        loadFailed_ = true;
        return false;
    }
    return true;
}

// Makes the playables of the unmuted tracks and fills tracks_, which EvaluateAt, PauseActiveClips
// and FireMarkers walk. An existing graph is kept, so Play after a preview reuses its playables.
bool PlayableDirector::BuildGraph() {
    if (graph_) return true;
    if (!EnsureTimeline()) return false;
    ++generation_;
    graph_ = std::make_unique<PlayableGraph>(timeUpdateMode, gameObject());
    tracks_.clear();
    for (const auto& track : timeline_->tracks()) {
        try {
            // Muted tracks are enabled too, but get no TrackState below, so neither their clips
            // nor their markers run.
            track->OnEnable();
        } catch (const std::exception& e) {
            Log::Exception("PlayableDirector: enabling track '" + track->name + "' threw: " + e.what());
        }
        if (track->muted) continue;
        TrackState state;
        // A plain pointer into timeline_, so tracks_ must be cleared before the timeline is
        // replaced, as SetTimeline does.
        state.track = track.get();
        state.mixer = track->CreateTrackMixer(*graph_, gameObject(), static_cast<int>(track->clips.size()));
        for (const TimelineClip& clip : track->clips) {
            ClipState cs;
            if (clip.asset) {
                try {
                    cs.playable = clip.asset->CreatePlayable(*graph_, gameObject());
                } catch (const std::exception& e) {
                    Log::Exception("PlayableDirector: clip '" + clip.displayName + "' of track '" +
                                   track->name + "' threw while making its playable: " + e.what());
                }
            }
            // Pushed even when the clip has no asset or its asset threw: state.clips[i] must stay
            // in step with track->clips[i], which EvaluateAt indexes together.
            state.clips.push_back(std::move(cs));
        }
        tracks_.push_back(std::move(state));
    }
    // A second pass, so the playables of all tracks exist before the first OnGraphStart.
    for (TrackState& state : tracks_)
        for (ClipState& cs : state.clips)
            if (!cs.playable.IsNull()) {
                try {
                    cs.playable.behaviour()->OnGraphStart(cs.playable);
                } catch (const std::exception& e) {
                    Log::Exception(std::string("PlayableDirector: starting a playable threw: ") + e.what());
                }
            }
    return true;
}

// Drops the director's own playables first; the graph's nodes still hold the behaviours, so its
// destructor can call OnPlayableDestroy on them.
void PlayableDirector::DropGraph() {
    tracks_.clear();
    graph_.reset();
}

// Evaluates nothing itself: it sets the flags, and the next Update does the work. On a resume
// firstFrame_ is left as it was, so markers at the held time do not fire a second time.
void PlayableDirector::Play() {
    if (!BuildGraph()) return;
    if (playing_ && !paused_) return;
    const bool resume = playing_ && paused_;
    // Clips a preview left active start afresh, so playback hears them begin.
    if (!resume) PauseActiveClips(EvaluationType::Evaluate);
    playing_ = true;
    paused_ = false;
    graph_->SetPlaying(true);
    // A resumed director picks its clips up again at the next evaluation.
    if (!resume) firstFrame_ = true;
}

// playing_ stays true and only paused_ is set, which is how Resume and Stop tell a paused director
// from a stopped one. Since the clips become inactive, they hear OnBehaviourPlay again after a
// resume.
void PlayableDirector::Pause() {
    if (!playing_ || paused_) return;
    paused_ = true;
    if (graph_) graph_->SetPlaying(false);
    PauseActiveClips(EvaluationType::Playback);
}

void PlayableDirector::Resume() {
    if (playing_ && paused_) Play();
}

// The order matters: clips are paused while the graph exists, and `stopped` is raised last, so its
// listeners see a director already reset. A paused director still counts as playing here and
// raises it too.
void PlayableDirector::Stop() {
    const bool wasPlaying = playing_;
    if (graph_) PauseActiveClips(wasPlaying ? EvaluationType::Playback : EvaluationType::Evaluate);
    playing_ = false;
    paused_ = false;
    // Tells a FireMarkers or Update further up the call stack that its tracks are gone.
    ++generation_;
    DropGraph();
    time_ = initialTime;
    if (wasPlaying) stopped.Invoke();
}

// Clips started here stay active afterwards. They get their preview pause from a later evaluation
// outside them, from Play or from Stop.
void PlayableDirector::Evaluate() {
    if (!BuildGraph()) return;
    EvaluateAt(time_, 0, EvaluationType::Evaluate);
}

// Negative times become 0; there is no upper limit. While playing, firstFrame_ makes the next
// Update evaluate the new time and fire markers lying exactly on it, but those jumped over stay
// silent.
void PlayableDirector::SetTime(double t) {
    time_ = std::max(0.0, t);
    seekOccurred_ = true;
    firstFrame_ = playing_;
}

// 0 until the timeline has been loaded, which happens at the first Play or Evaluate, or through
// SetTimeline.
double PlayableDirector::duration() const {
    return timeline_ ? timeline_->duration() : 0;
}

// The old graph points into the old timeline, so it goes first, also when it was built just for a
// preview.
void PlayableDirector::SetTimeline(std::unique_ptr<TimelineAsset> timeline) {
    if (playing_) Stop();
    DropGraph();
    timeline_ = std::move(timeline);
    loadFailed_ = false;
}

// The first entry with the name wins. It is looked up at each evaluation and marker, so a binding
// changed during playback counts from the next one.
Object* PlayableDirector::GetBinding(std::string_view track) const {
    for (const TrackBinding& b : bindings)
        if (b.track == track) return b.target.Get();
    return nullptr;
}

void PlayableDirector::SetGenericBinding(std::string_view track, Object* target) {
    for (TrackBinding& b : bindings)
        if (b.track == track) {
            b.target = target;
            return;
        }
    bindings.push_back({std::string(track), target});
}

void PlayableDirector::Update() {
    if (!playing_ || paused_ || !graph_ || timeUpdateMode == DirectorUpdateMode::Manual) return;
    const unsigned generation = generation_;
    const double end = duration();
    // Markers passed fire before the clips are evaluated at the new time, so an operation a
    // marker calls (a new parent, say) is in place for the clips that start with it.
    if (firstFrame_) {
        // Cleared before the markers fire, so a marker that calls SetTime can set it again for the
        // next frame.
        firstFrame_ = false;
        if (!FireMarkers(time_, time_, true)) return;
        EvaluateAt(time_, 0, EvaluationType::Playback);
        if (generation != generation_) return;
    }
    const double dt = timeUpdateMode == DirectorUpdateMode::UnscaledGameTime ? Time::unscaledDeltaTime()
                                                                             : Time::deltaTime();
    // At time scale 0 a GameTime director stops here, so its clips get no frames while the game
    // stands still.
    if (dt <= 0) return;
    const double from = time_;
    const double to = from + dt;
    // A timeline of length 0 has no end to reach, so its time simply runs on. This also keeps a
    // zero divisor out of the fmod below.
    if (to < end || end <= 0) {
        time_ = to;
        if (FireMarkers(from, to, false)) EvaluateAt(to, dt, EvaluationType::Playback);
        return;
    }
    time_ = end;
    // A held director already stands at the end, so from equals end: its last markers do not fire
    // again, and the clips get a deltaTime of 0.
    if (from < end && !FireMarkers(from, end, false)) return;
    EvaluateAt(end, end - from, EvaluationType::Playback);
    if (generation != generation_) return;
    switch (extrapolationMode) {
        case DirectorWrapMode::Hold:
            return;
        case DirectorWrapMode::None:
            Stop();
            return;
        case DirectorWrapMode::Loop: {
            // The overshoot carries into the next round: with an end of 1 s, a step from 0.9 to
            // 1.15 s lands at 0.15 s. The remainder also copes with a step longer than the
            // timeline.
            const double wrapped = std::fmod(to - end, end);
            // Without this, a clip active both at the end and at the wrapped time would not hear
            // that it began again.
            PauseActiveClips(EvaluationType::Playback);
            time_ = wrapped;
            // Inclusive, so a marker at 0 fires on each round.
            if (FireMarkers(0, wrapped, true)) EvaluateAt(wrapped, dt, EvaluationType::Playback);
            return;
        }
    }
}

// Two passes over each track: first the clips that stop being active, then those that are active
// now. Exceptions are caught per clip, so one failing behaviour does not keep the others from
// their frame.
void PlayableDirector::EvaluateAt(double t, double advanced, EvaluationType type) {
    if (!graph_) return;
    const double end = duration();
    FrameData frame;
    frame.deltaTime = advanced;
    frame.evaluationType = type;
    frame.seekOccurred = seekOccurred_;
    seekOccurred_ = false;
    for (TrackState& state : tracks_) {
        Object* binding = GetBinding(state.track->name);
        const auto& clips = state.track->clips;
        std::vector<bool> active(clips.size());
        // Clips that end are paused first, so a clip that follows at once finds the scene free.
        for (std::size_t i = 0; i < clips.size(); ++i) {
            const TimelineClip& clip = clips[i];
            // A clip covers [start, end), so of two adjoining clips one is active. At the
            // timeline's end, clips reaching it stay active: with an end of 3 s, a clip from 2 to
            // 3 s still shows at t = 3.
            active[i] =
                t >= clip.start && (t < clip.end() || (t >= end && clip.end() >= end && t > clip.start));
            ClipState& cs = state.clips[i];
            if (!cs.active || active[i]) continue;
            cs.active = false;
            if (cs.playable.IsNull()) continue;
            Playable p = cs.playable;
            try {
                // Played past its end: the clip's last frame first, so it leaves its end state.
                if (type == EvaluationType::Playback && t >= clip.end() && advanced > 0) {
                    FrameData last = frame;
                    // Weight and time are taken at the clip's end, not at t: a clip ending at 2 s
                    // and evaluated at 2.05 s gets its 2 s frame. Previews and jumps back before
                    // the start skip this.
                    last.weight = clip.EvaluateWeight(clip.end());
                    p.SetTime(clip.ToLocalTime(clip.end()), clip.clipIn + clip.duration * clip.timeScale);
                    p.behaviour()->PrepareFrame(p, last);
                    p.behaviour()->ProcessFrame(p, last, binding);
                }
                p.behaviour()->OnBehaviourPause(p, frame);
            } catch (const std::exception& e) {
                Log::Exception("PlayableDirector: clip '" + clip.displayName + "' of track '" +
                               state.track->name + "' threw: " + e.what());
            }
        }
        for (std::size_t i = 0; i < clips.size(); ++i) {
            if (!active[i]) continue;
            const TimelineClip& clip = clips[i];
            ClipState& cs = state.clips[i];
            const bool starting = !cs.active;
            // Set before the calls, so a behaviour that throws in OnBehaviourPlay is not started
            // again on the next frame.
            cs.active = true;
            if (cs.playable.IsNull()) continue;
            Playable p = cs.playable;
            // Copies of a playable share one clock, so this also sets the time seen through the
            // graph's node. The limit matters when a preview lies beyond the end of the timeline.
            p.SetTime(clip.ToLocalTime(std::min(t, clip.end())),
                      clip.clipIn + clip.duration * clip.timeScale);
            FrameData clipFrame = frame;
            clipFrame.weight = clip.EvaluateWeight(t);
            try {
                if (starting) p.behaviour()->OnBehaviourPlay(p, clipFrame);
                p.behaviour()->PrepareFrame(p, clipFrame);
                p.behaviour()->ProcessFrame(p, clipFrame, binding);
            } catch (const std::exception& e) {
                Log::Exception("PlayableDirector: clip '" + clip.displayName + "' of track '" +
                               state.track->name + "' threw: " + e.what());
            }
        }
    }
}

// Leaves each clip inactive, so the next evaluation that covers it starts it afresh. The flag is
// cleared before the call, so a clip that throws is not paused twice.
void PlayableDirector::PauseActiveClips(EvaluationType type) {
    FrameData frame;
    frame.evaluationType = type;
    for (TrackState& state : tracks_)
        for (ClipState& cs : state.clips) {
            if (!cs.active) continue;
            cs.active = false;
            if (cs.playable.IsNull()) continue;
            try {
                cs.playable.behaviour()->OnBehaviourPause(cs.playable, frame);
            } catch (const std::exception& e) {
                Log::Exception(std::string("PlayableDirector: pausing a clip threw: ") + e.what());
            }
        }
}

bool PlayableDirector::FireMarkers(double from, double to, bool inclusive) {
    struct Due {
        const SignalMarker* marker;
        const TrackAsset* track;
    };
    std::vector<Due> due;
    for (const TrackState& state : tracks_)
        for (const SignalMarker& m : state.track->markers)
            if ((m.time > from || (inclusive && m.time == from)) && m.time <= to)
                due.push_back({&m, state.track});
    // Stable, so markers at the same time fire in track order and then in file order.
    std::stable_sort(due.begin(), due.end(),
                     [](const Due& a, const Due& b) { return a.marker->time < b.marker->time; });
    const unsigned generation = generation_;
    for (const Due& d : due) {
        // Copied, because the operation called below may stop the director or replace its
        // timeline, and the message in the catch block still needs them.
        const std::string trackName = d.track->name;
        const SignalMarker marker = *d.marker;
        Object* target = GetBinding(trackName);
        const std::string where = "PlayableDirector on '" + gameObject()->name() + "': marker '" +
                                  marker.operation + "' at " + std::to_string(marker.time) + " s of track '" +
                                  trackName + "'";
        if (!target) {
            Log::Warning(where + " has no bound target");
            continue;
        }
        const TypeRegistry::Operation* op = TypeRegistry::FindOperation(*target, marker.operation);
        // The kind must match exactly: a marker without an argument does not reach an operation
        // that takes a string.
        const ArgumentKind wanted = marker.argument ? ArgumentKind::String : ArgumentKind::None;
        if (!op || op->argument != wanted) {
            Log::Error(where + ": " + Describe(*target) + " has no operation '" + marker.operation +
                       "' taking " + ArgumentKindName(wanted));
            continue;
        }
        try {
            op->call(*target, marker.argument ? EventArgument{*marker.argument} : EventArgument{});
        } catch (const std::exception& e) {
            Log::Exception(where + " threw: " + e.what());
        }
        // After a stop or a rebuild the remaining entries of `due` may point at tracks that are
        // gone, so the loop ends here and the caller must not evaluate either.
        if (generation != generation_ || !playing_) return false;
    }
    return true;
}

// With the operations registered, a signal marker bound to a director can drive it by name, since
// FireMarkers finds them through the TypeRegistry.
void RegisterTimelineTypes() {
    TypeRegistry::Register<PlayableDirector>();
    TypeRegistry::RegisterOperation<PlayableDirector>("Play", &PlayableDirector::Play);
    TypeRegistry::RegisterOperation<PlayableDirector>("Pause", &PlayableDirector::Pause);
    TypeRegistry::RegisterOperation<PlayableDirector>("Resume", &PlayableDirector::Resume);
    TypeRegistry::RegisterOperation<PlayableDirector>("Stop", &PlayableDirector::Stop);
    TypeRegistry::RegisterOperation<PlayableDirector>("Evaluate", &PlayableDirector::Evaluate);
    TimelineTypes::RegisterTrack<ActivationTrack>();
    TimelineTypes::RegisterTrack<TransformTrack>();
    TimelineTypes::RegisterTrack<SkeletonTrack>();
    TimelineTypes::RegisterTrack<SignalTrack>();
    TimelineTypes::RegisterAsset<ActivationPlayableAsset>();
    TimelineTypes::RegisterAsset<TransformClip>();
    TimelineTypes::RegisterAsset<SkeletonClip>();
    TimelineTypes::RegisterAsset<PlainObjectAsset>();
}

}  // namespace Engine::Sequencer
