// The countdowns, drawn values and random sprite of timers.h.
#include "game/toolkit/timers.h"

#include "engine/core/random.h"
#include "engine/core/time.h"
#include "framework/utility/utils.h"
#include "game/toolkit/records.h"

namespace Game {

float RandomizedFloat::Value() {
    return value ? *value : Next();
}

float RandomizedFloat::Next() {
    value = Engine::Random::Range(min, max);
    return *value;
}

int RandomizedInt::Value() {
    return value ? *value : Next();
}

int RandomizedInt::Next() {
    // Range excludes max for ints, so 1 to 3 gives 1 or 2; with max at or below min the draw is
    // skipped and min is kept.
    value = max > min ? Engine::Random::Range(min, max) : min;
    return *value;
}

namespace Components {

// Counts before the first yield, so a limit of 0 expires on the first step. The action runs before
// Reset, while the time and the limit reached can still be read; Reset also readies the timer for
// its next run when the routine ends here.
Engine::Routine TimerComponent::Count() {
    while (true) {
        time += Engine::Time::deltaTime();
        if (time >= Limit()) {
            if (onElapsed) onElapsed();
            Reset();
            if (!loop) co_return;
        }
        co_yield nullptr;
    }
}

void TimerComponent::StartCounting(Engine::Object* owner) {
    // One countdown per timer: a second one would add to the same time and run the action twice.
    if (routine.IsRunning()) Engine::StopCoroutine(routine);
    // The time is left as it stands: whether a new run starts from 0 depends on the last Reset.
    routine = Engine::StartCoroutine(*this, Count(), owner);
}

void Timer::VisitFields(Engine::FieldVisitor& v) {
    v.Field("maxTime", maxTime);
    v.Field("loop", loop);
}

void Timer::Run(Engine::Action callback, Engine::Object* owner) {
    onElapsed = std::move(callback);
    StartCounting(owner);
}

void Timer::Run(float seconds, Engine::Action callback, Engine::Object* owner) {
    maxTime = seconds;
    Run(std::move(callback), owner);
}

void Timer::Stop() {
    onElapsed = nullptr;
    if (routine) Engine::StopCoroutine(routine);
    // Without this a later Run would go on from the time already counted.
    Reset();
}

void RandomizedTimer::VisitFields(Engine::FieldVisitor& v) {
    v.RecordList("maxTime", OneRecord(maxTime));
    v.Field("loop", loop);
}

void RandomizedTimer::Run(Engine::Action callback, Engine::Object* owner) {
    onElapsed = std::move(callback);
    StartCounting(owner);
}

void RandomizedTimer::Stop() {
    if (routine) Engine::StopCoroutine(routine);
}

void RandomizedTimer::Reset() {
    time = 0;
    // Draws right away, so Limit finds a stored value and stays the same throughout one countdown.
    maxTime.Next();
}

void RandomSprite::VisitFields(Engine::FieldVisitor& v) {
    v.Field("target", target);
    v.Field("sprites", sprites);
}

void RandomSprite::Randomize() {
    Engine::SpriteRenderer* renderer = target.Get();
    // With no renderer to draw on or an empty list, nothing changes.
    if (!renderer || sprites.empty()) return;
    renderer->SetSprite(Kormo::Utils::GetRandomElement(sprites));
}

}  // namespace Components

}  // namespace Game
