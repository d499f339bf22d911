// The finger hint behind tap_hint.h.
#include "game/hub/tap_hint.h"

#include "engine/core/fields.h"
#include "game/tutorials/primitives.h"

namespace Game::SchoolRoom {

void TapHint::VisitFields(Engine::FieldVisitor& v) {
    v.Field("tapRepeats", tapRepeats);
    v.Field("hidenTime", hidenTime);
    v.Field("scaleOnTap", scaleOnTap);
}

void TapHint::Run() {
    Stop();
    routine = Engine::StartCoroutine(*this, Hint());
}

void TapHint::Stop() {
    // The finger is a member and outlives the routine that made it, so stopping the routine alone
    // would leave it on screen. With nothing running, the call changes nothing.
    if (routine.IsRunning()) Engine::StopCoroutine(routine);
    routine = {};
    if (finger) finger->Stop();
    finger.reset();
}

Engine::Routine TapHint::Hint() {
    // A target is drawn anew in each round, and a null one ends the routine.
    while (std::shared_ptr<Tap> tap = NextTap()) {
        tap->SetLoops(tapRepeats);
        finger = std::make_unique<Kormo_Tutorials::FingerTutorial>(tap);
        finger->Play();
        // Waits for the whole gesture: 3 repeats take three animation lengths.
        co_yield Engine::WaitForSeconds(Kormo_Tutorials::FingerUtils::TAP_ANIM_LENGTH *
                                        static_cast<float>(tapRepeats));
        if (finger) finger->Stop();
        finger.reset();
        co_yield Engine::WaitForSeconds(hidenTime);
    }
}

}  // namespace Game::SchoolRoom
