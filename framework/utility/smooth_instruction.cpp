// The linear tween step: move, report, then end, loop or wait for the next frame.
#include "framework/utility/smooth_instruction.h"

#include <cmath>
#include <exception>

#include "engine/core/time.h"
#include "framework/core/debug.h"
#include "framework/utility/utils.h"

namespace Kormo {

namespace {
// Moves a scalar or vector towards its target at constant speed, one step per call of MoveNext,
// reporting each value through the callback. Scalars travel in the x component, so both kinds
// share the same start, current and target fields. The constructors fix the speed, the setters
// change pass counting and clock, and MoveNext decides after each step whether to go on, begin
// another pass or finish.
constexpr float kPracticallyZero = 1e-5f;
constexpr const char* kContext = "DoSmoothInstruction";
}  // namespace

DoSmoothInstruction::DoSmoothInstruction(float current_, float target_, float duration,
                                         Engine::Delegate<void(float)> onChange)
    : startValue(current_, 0, 0),
      current(current_, 0, 0),
      target(target_, 0, 0),
      changeFloat(std::move(onChange)) {
    if (duration > 0) {
        multiplier = Utils::CalcMultiplier(current_, target_, duration);
    } else {
        // Loops of an instant tween then repeat at the target instead of never arriving.
        startValue = current = target;
    }
}

DoSmoothInstruction::DoSmoothInstruction(Engine::Vector3 current_, Engine::Vector3 target_, float duration,
                                         Engine::Delegate<void(Engine::Vector3)> onChange)
    : startValue(current_), current(current_), target(target_), changeVector(std::move(onChange)) {
    if (duration > 0) {
        multiplier = Utils::CalcMultiplier(current_, target_, duration);
        likeVector = true;
    } else {
        startValue = current = target;
    }
}

DoSmoothInstruction& DoSmoothInstruction::SetUnscaleTime(bool unscale) {
    unscaledTime = unscale;
    return *this;
}

DoSmoothInstruction& DoSmoothInstruction::SetLoop(int loopCount_, bool likeYoyo_) {
    // Stores the passes still to come after the first: 3 becomes 2, 1 becomes 0, and -1 stays
    // negative, which MoveNext never counts down.
    loopCount = loopCount_ > 0 ? loopCount_ - 1 : loopCount_;
    likeYoyo = likeYoyo_;
    return *this;
}

DoSmoothInstruction& DoSmoothInstruction::OnComplete(Engine::Action action) {
    complete.push_back(std::move(action));
    return *this;
}

void DoSmoothInstruction::Report() {
    try {
        if (changeFloat) changeFloat(current.x);
        if (changeVector) changeVector(current);
    } catch (const std::exception& e) {
        Utils::LogException(e, kContext);
    }
}

bool DoSmoothInstruction::MoveNext() {
    if (finished) return false;
    if (multiplier != 0) {
        const float step =
            (unscaledTime ? Engine::Time::unscaledDeltaTime() : Engine::Time::deltaTime()) * multiplier;
        if (likeVector) {
            const Engine::Vector3 toTarget = target - current;
            const float distance = toTarget.Magnitude();
            // The step is clamped to the remaining distance, so arrival stores the target itself
            // and the comparison below can succeed. The small threshold also keeps the division
            // away from a zero length.
            current = (distance <= step || distance < kPracticallyZero)
                          ? target
                          : current + toTarget / distance * step;
        } else {
            const float delta = target.x - current.x;
            current.x = std::fabs(delta) <= step ? target.x : current.x + std::copysign(step, delta);
        }
    }
    Report();
    if (!(current == target)) return true;
    if (loopCount == 0) {
        // Set before the actions run, so a further call of MoveNext returns false and cannot run
        // them twice.
        finished = true;
        for (const Engine::Action& action : complete) {
            // Each action has its own try block, so one that throws a standard exception does not
            // keep the later ones from running.
            try {
                action();
            } catch (const std::exception& e) {
                Utils::LogException(e, kContext);
            }
        }
        return false;
    }
    if (likeYoyo) {
        // Swaps the ends: after a pass from 1 to 0.25, the next one runs from 0.25 to 1.
        target = startValue;
        startValue = current;
    } else {
        current = startValue;
    }
    if (loopCount > 0) --loopCount;
    return true;
}

}  // namespace Kormo
