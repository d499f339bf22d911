// The built-in track kinds: activation (the bound object is active while a clip plays),
// transform (the bound object moves between two keyed positions with easing), skeleton
// clips (a clip plays a skeleton animation) and signals (markers call operations of the
// bound component). Their clip assets are named in timeline files as below.
#pragma once

#include <string>

#include "engine/core/fields.h"
#include "engine/core/math.h"
#include "engine/timeline/timeline_asset.h"
#include "engine/tween/ease.h"

namespace Engine::Sequencer {

// Track "ActivationTrack", bound to a game object (or a component, for its object). While
// one of its clips is active the object is active; when the clip ends or the director stops
// it is deactivated. Before its first clip it stays as the scene made it.
class ActivationTrack : public TrackAsset {
    TIMELINE_TYPE("ActivationTrack")
};
class ActivationPlayableAsset : public PlayableAsset {
    TIMELINE_TYPE("ActivationPlayableAsset")
    Playable CreatePlayable(PlayableGraph& graph, GameObject* owner) override;
};

// Track "TransformTrack", bound to a game object or component: each clip moves the object's
// position from `from` to `to` over the clip with easing `ease` (local position unless
// `world`). Between clips and after the last the object stays where the last one left it.
class TransformTrack : public TrackAsset {
    TIMELINE_TYPE("TransformTrack")
};
class TransformClip : public PlayableAsset {
    TIMELINE_TYPE("TransformClip")
    void VisitFields(FieldVisitor& v) override;
    Playable CreatePlayable(PlayableGraph& graph, GameObject* owner) override;
    double duration() const override { return 1.0; }
    ClipCaps clipCaps() const override { return ClipCaps::ClipIn | ClipCaps::SpeedMultiplier; }

    Vector3 from;
    Vector3 to;
    Ease::Type ease = Ease::Linear;
    bool world = false;
};

// Track "SkeletonTrack", bound to a skeleton (or its object): when a clip starts, its
// `animation` is set on track `trackIndex` of the skeleton, looping when `loop`.
class SkeletonTrack : public TrackAsset {
    TIMELINE_TYPE("SkeletonTrack")
};
class SkeletonClip : public PlayableAsset {
    TIMELINE_TYPE("SkeletonClip")
    void VisitFields(FieldVisitor& v) override;
    Playable CreatePlayable(PlayableGraph& graph, GameObject* owner) override;
    std::string ToString() const override { return animation; }

    std::string animation;
    bool loop = true;
    int trackIndex = 0;
};

// Track "SignalTrack", bound to a component: its markers call that component's operations.
class SignalTrack : public TrackAsset {
    TIMELINE_TYPE("SignalTrack")
};

// A clip asset of the plain base object type: it makes nothing (the null playable).
class PlainObjectAsset : public PlayableAsset {
    TIMELINE_TYPE("Object")
    Playable CreatePlayable(PlayableGraph&, GameObject*) override { return Playable::Null(); }
};

// The easing names a timeline file may give ("Linear", "OutQuad", ...).
std::span<const EnumValue> EaseNames();

}  // namespace Engine::Sequencer
