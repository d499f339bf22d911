// The behaviours of the built-in tracks.
#include "engine/timeline/tracks.h"

#include <array>

#include "engine/anim/skeleton.h"
#include "engine/core/log.h"

namespace Engine::Sequencer {
namespace {

// Turns timeline clips into effects on a bound object, frame by frame. Each asset's CreatePlayable
// wraps a fresh behaviour in a playable on the given graph, and the work then happens in
// ProcessFrame, which is handed the binding on each call. ObjectOf resolves that binding: a game
// object or a component gives an object, anything else, null included, gives null and the frame
// does nothing to the scene. The transform behaviour works from the playable's time alone, while
// the activation and skeleton behaviours keep state between frames that their pause callbacks
// clear.
GameObject* ObjectOf(Object* binding) {
    if (auto* go = dynamic_cast<GameObject*>(binding)) return go;
    if (auto* c = dynamic_cast<Component*>(binding)) return c->gameObject();
    return nullptr;
}

class ActivationBehaviour : public PlayableBehaviour {
public:
    void ProcessFrame(Playable, const FrameData&, Object* binding) override {
        GameObject* go = ObjectOf(binding);
        if (!go) return;
        // OnBehaviourPause is given no binding, so the object is remembered here for it to switch
        // off.
        target_ = go;
        if (!go->activeSelf()) go->SetActive(true);
    }
    void OnBehaviourPause(Playable, const FrameData&) override {
        // If no frame was processed since the last pause the handle is empty, so an object this
        // clip never activated is left alone.
        if (GameObject* go = target_.Get()) go->SetActive(false);
        target_.Reset();
    }

private:
    Handle<GameObject> target_;
};

class TransformBehaviour : public PlayableBehaviour {
public:
    explicit TransformBehaviour(const TransformClip& clip)
        : from_(clip.from), to_(clip.to), ease_(clip.ease), world_(clip.world) {}
    void ProcessFrame(Playable playable, const FrameData&, Object* binding) override {
        GameObject* go = ObjectOf(binding);
        if (!go) return;
        // The asset's natural length is one unit: the clip's speed and clip-in stretch it.
        const double length = playable.duration() > 0 ? playable.duration() : 1.0;
        // The clamp holds the end positions outside the clip: at time 0.5 of a duration of 2, t is
        // 0.25, and at time 3 it stays 1.
        const float t = static_cast<float>(std::clamp(playable.time() / length, 0.0, 1.0));
        const float k = Ease::Evaluate(ease_, t);
        // The factor is not clamped, so an easing that overshoots, such as OutBack, carries the
        // object past `to` and back.
        const Vector3 p = from_ + (to_ - from_) * k;
        if (world_)
            go->transform()->SetPosition(p);
        else
            go->transform()->SetLocalPosition(p);
    }

private:
    Vector3 from_, to_;
    Ease::Type ease_;
    bool world_;
};

class SkeletonBehaviour : public PlayableBehaviour {
public:
    SkeletonBehaviour(std::string animation, bool loop, int track)
        : animation_(std::move(animation)), loop_(loop), track_(track) {}
    void OnBehaviourPlay(Playable, const FrameData&) override { started_ = false; }
    void OnBehaviourPause(Playable, const FrameData&) override { started_ = false; }
    void ProcessFrame(Playable, const FrameData&, Object* binding) override {
        if (started_) return;
        // Set before the lookup, so a missing skeleton is warned about once per play and not on
        // every frame.
        started_ = true;
        auto* skeleton = dynamic_cast<SkeletonAnimation*>(binding);
        // A binding that is the object, or another component on it, still finds the skeleton
        // beside it.
        if (!skeleton)
            if (GameObject* go = ObjectOf(binding)) skeleton = go->GetComponent<SkeletonAnimation>();
        if (!skeleton) {
            Log::Warning("Timeline: the skeleton clip '" + animation_ + "' has no skeleton to play on");
            return;
        }
        skeleton->SetAnimation(track_, animation_, loop_);
    }

private:
    std::string animation_;
    bool loop_;
    int track_;
    bool started_ = false;
};

}  // namespace

std::span<const EnumValue> EaseNames() {
    // Built once and kept static, because the returned span points into this array.
    static const auto names = [] {
        // The size and the loop rely on InOutBounce being the last enumerator; a curve added after
        // it would be left out.
        std::array<EnumValue, Ease::InOutBounce + 1> values{};
        for (int i = 0; i <= Ease::InOutBounce; ++i) values[i] = {Ease::Name(static_cast<Ease::Type>(i)), i};
        return values;
    }();
    return names;
}

Playable ActivationPlayableAsset::CreatePlayable(PlayableGraph& graph, GameObject*) {
    return Playable::Create(graph, std::make_shared<ActivationBehaviour>());
}

void TransformClip::VisitFields(FieldVisitor& v) {
    v.Field("from", from);
    v.Field("to", to);
    v.Field("ease", ease, EaseNames());
    v.Field("world", world);
}

Playable TransformClip::CreatePlayable(PlayableGraph& graph, GameObject*) {
    // The behaviour copies the clip's fields, so later edits to the clip do not reach a playable
    // already made.
    return Playable::Create(graph, std::make_shared<TransformBehaviour>(*this));
}

void SkeletonClip::VisitFields(FieldVisitor& v) {
    v.Field("animation", animation);
    v.Field("loop", loop);
    v.Field("trackIndex", trackIndex);
}

Playable SkeletonClip::CreatePlayable(PlayableGraph& graph, GameObject*) {
    return Playable::Create(graph, std::make_shared<SkeletonBehaviour>(animation, loop, trackIndex));
}

}  // namespace Engine::Sequencer
