// An idle tip that taps one point: the finger taps `tapRepeats` times, hides for `hidenTime`
// and comes back, until stopped; a tip may do more while the finger taps. The finger never
// outlives the tip's object or its leaving the scene.
#pragma once

#include <memory>

#include "engine/core/fields.h"
#include "engine/routine/routine.h"
#include "game/tutorials/finger.h"

namespace Game::Tutorials {

class BlinkingTapTip : public Engine::RoutineHost {
public:
    // Declares tapRepeats and hidenTime.
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void OnDisable() override;
    void OnDestroy() override;

    // Stops the blinking and the finger.
    virtual void Stop();
    bool isRunning() const { return tutorialRoutine.IsRunning(); }

    int tapRepeats = 2;
    float hidenTime = 2;
    std::unique_ptr<Kormo_Tutorials::FingerTutorial> tutorial;
    Engine::Coroutine tutorialRoutine;

protected:
    // Builds the endless tap at `at`, not yet playing.
    void MakeFinger(Engine::Vector3 at);
    // Plays the finger and, on an active object, starts the blinking.
    void PlayFinger();
    // At the start and the end of each round of taps, before the finger hides.
    virtual void TapsBegin() {}
    virtual void TapsEnd() {}

private:
    Engine::Routine Blink();
};

}  // namespace Game::Tutorials
