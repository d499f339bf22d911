// The school room's finger hint: a tap gesture on a target the hint picks anew each time,
// shown `tapRepeats` times, then `hidenTime` without the finger, again until stopped. The
// board's hint picks a shown button, the class's hint a kid.
#pragma once

#include <memory>

#include "engine/core/object.h"
#include "engine/routine/routine.h"
#include "game/tutorials/finger.h"

class Tap;

namespace Game::SchoolRoom {

class TapHint : public Engine::Component {
public:
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void OnDestroy() override { Stop(); }

    // A running hint is stopped first: a second routine and finger would run for ever.
    void Run();
    void Stop();

    int tapRepeats = 0;
    float hidenTime = 0;
    bool scaleOnTap = false;
    std::unique_ptr<Kormo_Tutorials::FingerTutorial> finger;
    Engine::Coroutine routine;

protected:
    // The next target's tap gesture; none ends the hint.
    virtual std::shared_ptr<Tap> NextTap() = 0;

private:
    Engine::Routine Hint();
};

}  // namespace Game::SchoolRoom
