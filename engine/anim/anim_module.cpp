// The animation module's declaration, its frame step and its component types.
#include "engine/anim/anim_module.h"

#include <algorithm>

#include "engine/anim/animator.h"
#include "engine/anim/invoke.h"
#include "engine/anim/particles.h"
#include "engine/anim/skeleton.h"
#include "engine/core/runtime.h"
#include "engine/core/typeregistry.h"
#include "engine/render/sprite_renderer.h"

namespace Engine {
namespace {

void Step() {
    InvokeInternal::Step();
    Animator::StepAll();
    SkeletonAnimation::StepAll();
    BoneFollower::StepAll();
    ParticleSystem::StepAll();
}

// State machines that are not resting and playing particles move every frame; skeletons
// tell when their pose next changes, delayed calls by name their time.
double AnimDue() {
    bool moving = false;
    Animator::ForEachEnabled([&](Animator& a) { moving = moving || !a.Resting(); });
    ParticleSystem::ForEachEnabled(
        [&](ParticleSystem& p) { moving = moving || p.isPlaying() || p.particleCount() > 0; });
    if (moving) return 0;
    double soonest = InvokeInternal::SecondsUntilDue();
    SkeletonAnimation::ForEachEnabled(
        [&](SkeletonAnimation& s) { soonest = std::min(soonest, s.SecondsUntilDue()); });
    return soonest;
}

void Reset() {
    InvokeInternal::Reset();
    SkeletonData::ClearCache();
}

}  // namespace

ModuleDef AnimModule() {
    AddWorldDrawSource(&SkeletonAnimation::CollectDrawables);
    AddWorldDrawSource(&ParticleSystem::CollectDrawables);
    return {.name = "anim",
            .phases = {{FramePhase::Tweens, PhaseOrder::Animation, Step}},
            .reset = Reset,
            .destroyed = InvokeInternal::Destroyed,
            .secondsUntilDue = AnimDue};
}

void RegisterAnimTypes() {
    TypeRegistry::Register<SkeletonAnimation>();
    TypeRegistry::Register<BoneFollower>();
    TypeRegistry::Register<Animator>();
    TypeRegistry::Register<ParticleSystem>();
}

}  // namespace Engine
