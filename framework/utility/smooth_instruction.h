// Kormo::DoSmoothInstruction: the linear tween of the framework's own windows (dialog
// scaling, blinking, backdrops): a scalar or vector moves at constant speed to a target,
// with further passes (endless or counted, plain or back and forth) and scaled or
// unscaled time. Run it as a routine on a host of the caller's choice; each step is a frame:
//   auto blink = std::make_unique<DoSmoothInstruction>(1.f, 0.25f, 1.f, setAlpha);
//   blink->SetLoop(-1, true);
//   CoroutineHandler::Start(std::move(blink));
#pragma once

#include <vector>

#include "engine/core/delegate.h"
#include "engine/core/math.h"
#include "engine/routine/routine.h"

namespace Kormo {

class DoSmoothInstruction : public Engine::IEnumerator {
public:
    // From `current` to `target` in `duration` seconds; a duration of 0 or less starts at
    // the target and does not move.
    DoSmoothInstruction(float current, float target, float duration, Engine::Delegate<void(float)> onChange);
    DoSmoothInstruction(Engine::Vector3 current, Engine::Vector3 target, float duration,
                        Engine::Delegate<void(Engine::Vector3)> onChange);

    // Steps with the unscaled frame time (goes on while paused).
    DoSmoothInstruction& SetUnscaleTime(bool unscale);
    // `loopCount` passes in all (1: one pass) when positive; -1 endless; with likeYoyo each
    // further pass runs back the other way.
    DoSmoothInstruction& SetLoop(int loopCount, bool likeYoyo);
    // Adds an action run when the last pass ends.
    DoSmoothInstruction& OnComplete(Engine::Action complete);

    // One frame's step; false once the last pass has ended.
    bool MoveNext() override;
    // Every step waits one frame.
    Engine::YieldInstruction Current() const override { return nullptr; }

    Engine::Vector3 currentValue() const { return current; }

private:
    void Report();

    Engine::Vector3 startValue;
    Engine::Vector3 current;
    Engine::Vector3 target;
    float multiplier = 0;
    bool likeVector = false;
    bool unscaledTime = false;
    int loopCount = 0;
    bool likeYoyo = false;
    std::vector<Engine::Action> complete;
    Engine::Delegate<void(float)> changeFloat;
    Engine::Delegate<void(Engine::Vector3)> changeVector;
    bool finished = false;
};

}  // namespace Kormo
