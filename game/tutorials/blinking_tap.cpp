// The blinking tap tip behind blinking_tap.h.
#include "game/tutorials/blinking_tap.h"

#include "game/tutorials/primitives.h"

namespace Game::Tutorials {

// Alternates between a tapping finger and a hidden one through a coroutine that loops until it is
// stopped. MakeFinger has to come before PlayFinger, and building the finger also asks the pool
// for one, which measures the tap length Blink waits on. Disabling and destroying both go through
// Stop before the base class.
void BlinkingTapTip::VisitFields(Engine::FieldVisitor& v) {
    v.Field("tapRepeats", tapRepeats);
    v.Field("hidenTime", hidenTime);
}

void BlinkingTapTip::OnDisable() {
    Stop();
    RoutineHost::OnDisable();
}

void BlinkingTapTip::OnDestroy() {
    Stop();
    RoutineHost::OnDestroy();
}

void BlinkingTapTip::Stop() {
    StopCoroutine(tutorialRoutine);
    tutorialRoutine = {};
    if (tutorial) tutorial->Stop();
    tutorial.reset();
}

void BlinkingTapTip::MakeFinger(Engine::Vector3 at) {
    auto tap = std::make_shared<::Tap>(at, false);
    tap->SetLoops(-1);
    tutorial = std::make_unique<Kormo_Tutorials::FingerTutorial>(tap);
}

void BlinkingTapTip::PlayFinger() {
    if (tutorial) tutorial->Play();
    if (gameObject()->activeInHierarchy()) tutorialRoutine = StartCoroutine(Blink());
}

Engine::Routine BlinkingTapTip::Blink() {
    for (;;) {
        TapsBegin();
        // With the default tapRepeats of 2 this waits for two lengths of the tap clip.
        co_yield Engine::WaitForSeconds(Kormo_Tutorials::FingerUtils::TAP_ANIM_LENGTH *
                                        static_cast<float>(tapRepeats));
        TapsEnd();
        if (tutorial) tutorial->Hide();
        co_yield Engine::WaitForSeconds(hidenTime);
        if (tutorial) tutorial->Show();
        co_yield nullptr;
    }
}

}  // namespace Game::Tutorials
