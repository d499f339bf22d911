// Pacing blocks of the mini-games: countdown components on scaled game time (they stand
// still while the game is paused), numbers drawn once from a range and kept, and a random
// sprite picker.
//
// A countdown runs as a routine on the timer's own object, so it ends with that object; the
// optional owner of Run ends it (without its action) when the owner is destroyed. Run on a
// running countdown replaces it: one countdown per timer, so its action runs once per expiry.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/core/delegate.h"
#include "engine/core/fields.h"
#include "engine/render/sprite_renderer.h"
#include "engine/routine/routine.h"

namespace Game {

// A float drawn from min to max, both included, and kept until the next draw.
struct RandomizedFloat {
    float min = 0;
    float max = 0;
    std::optional<float> value;

    // The last draw, or a first one.
    float Value();
    float Next();
    void VisitFields(Engine::FieldVisitor& v) {
        v.Field("min", min);
        v.Field("max", max);
    }
};

// An int drawn from min (included) to max (excluded), kept until the next draw; min when the
// range is empty.
struct RandomizedInt {
    int min = 0;
    int max = 0;
    std::optional<int> value;

    int Value();
    int Next();
    void VisitFields(Engine::FieldVisitor& v) {
        v.Field("min", min);
        v.Field("max", max);
    }
};

namespace Components {

class TimerComponent : public Engine::Component {
public:
    // Starts the countdown; onElapsed is called at each expiry. A running countdown is
    // stopped first. With an owner, the countdown ends unfinished once the owner is destroyed.
    virtual void Run(Engine::Action onElapsed, Engine::Object* owner = nullptr) = 0;
    virtual void Stop() = 0;
    virtual void Reset() = 0;
    bool isRunning() const { return routine.IsRunning(); }

protected:
    // Both timers' counting: scaled time each frame, the first step at once.
    Engine::Routine Count();
    virtual float Limit() = 0;
    void StartCounting(Engine::Object* owner);

    Engine::Coroutine routine;
    Engine::Action onElapsed;
    float time = 0;
    bool loop = false;
};

class Timer : public TimerComponent {
public:
    ENGINE_COMPONENT(Timer)
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void Awake() override { Reset(); }

    void Run(Engine::Action callback, Engine::Object* owner = nullptr) override;
    // Sets maxTime, then Run.
    void Run(float seconds, Engine::Action callback, Engine::Object* owner = nullptr);
    // Forgets the action, ends the countdown, and starts the count from 0.
    void Stop() override;
    void Reset() override { time = 0; }

    float maxTime = 0;
    float elapsed() const { return time; }
    void SetLoop(bool value) { loop = value; }

protected:
    float Limit() override { return maxTime; }
};

class RandomizedTimer : public TimerComponent {
public:
    ENGINE_COMPONENT(RandomizedTimer)
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void Awake() override { Reset(); }

    void Run(Engine::Action callback, Engine::Object* owner = nullptr) override;
    // Ends the countdown only: the action and the time counted stay for the next Run.
    void Stop() override;
    // Starts the count from 0 with a new draw of maxTime.
    void Reset() override;

    RandomizedFloat maxTime;
    float elapsed() const { return time; }
    void SetLoop(bool value) { loop = value; }

protected:
    float Limit() override { return maxTime.Value(); }
};

// Shows a random one of `sprites` (asset paths) on `target` when created.
class RandomSprite : public Engine::Component {
public:
    ENGINE_COMPONENT(RandomSprite)
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void Awake() override { Randomize(); }
    void Randomize();

    Engine::Handle<Engine::SpriteRenderer> target;
    std::vector<std::string> sprites;
};

}  // namespace Components

}  // namespace Game
