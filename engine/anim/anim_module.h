// The animation module: skeletons, bone followers, animation state machines, particle
// systems and delayed calls by name, stepped once per frame after the tweens.
#pragma once

namespace Engine {

struct ModuleDef;

// One step in the Tweens phase (PhaseOrder::Animation), in this order: delayed calls by
// name, state machines, skeletons, bone followers, particle systems. Reset drops pending
// calls and cached skeleton data; a destroyed component's calls go with it.
ModuleDef AnimModule();

// Registers SkeletonAnimation, BoneFollower, Animator and ParticleSystem.
void RegisterAnimTypes();

}  // namespace Engine
