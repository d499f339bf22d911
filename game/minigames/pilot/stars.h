// The pilot game's stars: they fly in from the right on free flight lines; one that touches
// the player's plane is collected, a star flies from it to the counter, and the counter's
// icon and number punch.
#pragma once

#include <map>
#include <vector>

#include "engine/anim/particles.h"
#include "engine/core/events.h"
#include "engine/physics/physics2d.h"
#include "engine/routine/routine.h"
#include "engine/tween/tween.h"
#include "game/minigames/pilot/flight.h"
#include "game/shell/counter_ui.h"
#include "game/toolkit/sound_components.h"
#include "game/toolkit/timers.h"

namespace Game::Pilot {

class Traffic;

class Star : public Engine::Component {
    ENGINE_COMPONENT_NAMED(Star, "Game.Pilot.Star")
    void VisitFields(Engine::FieldVisitor& visitor) override;
    // Drifts left at its speed.
    void FixedUpdate() override;

    // Draws a new speed and appears; the second first puts it at (x, y, 0).
    void Show();
    void Show(Engine::Vector2 position);
    // Tells OnHide, then goes back to the pool; a hidden star stays as it is.
    void Hide();
    Engine::Vector2 Position() const;
    bool IsActive() const { return gameObject()->activeSelf(); }

    Engine::Event<void(Star*)> OnHide;
    Engine::Handle<Engine::Rigidbody2D> _rigidbody;
    RandomizedFloat speed{.min = 2, .max = 3};
};

// Stars made from one object of the scene, the template; grows when all are out.
class StarsPool : public Engine::Component {
    ENGINE_COMPONENT_NAMED(StarsPool, "Game.Pilot.StarsPool")
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void Awake() override;
    // The first hidden star, or a new one.
    Star* Get();

    Engine::Handle<Engine::GameObject> prefab;
    int initialPoolSize = 3;
    std::vector<Engine::Handle<Star>> items;

private:
    Star* Make();
};

class StarsController : public Engine::RoutineHost {
    ENGINE_COMPONENT_NAMED(StarsController, "Game.Pilot.StarsController")
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void FixedUpdate() override { CheckStarsPosition(); }

    // Launches a star on a free line; nothing when every line is held.
    void LaunchStar();
    // A star went: it frees its line.
    void RemoveStar(Star* star);
    // Hides the stars beyond the left border.
    void CheckStarsPosition();

    int maxActiveStars = 2;
    RandomizedFloat starsSpawnInterval{.min = 1, .max = 2};
    Engine::Handle<Traffic> traffic;
    Engine::Handle<StarsPool> pool;
    Engine::Handle<Engine::Transform> leftBorder;
    std::vector<Engine::Handle<Star>> activeStars;
    std::map<Star*, Engine::Handle<Line>> takedLines;
    Engine::Coroutine spawnRoutine;

private:
    Engine::Routine Spawn();
};

// The flying star from a collected star to the counter.
class CollectedStar : public Engine::Component {
    ENGINE_COMPONENT_NAMED(CollectedStar, "Game.Pilot.CollectedStar")
    void VisitFields(Engine::FieldVisitor& visitor) override;

    // Flies the star child from startPos to endPos at a drawn speed; hides it and calls
    // onComplete on arrival.
    void MoveTo(Engine::Vector3 startPos, Engine::Vector3 endPos, Engine::Action onComplete);
    void ResetPosition(Engine::Vector3 position);
    void Show();
    void Hide();

    Engine::Handle<Engine::GameObject> star;
    Engine::Handle<Engine::ParticleSystem> particles;
    RandomizedFloat moveSpeed{.min = 10, .max = 12};
    Engine::Ease::Type moveEase = Engine::Ease::InQuad;

private:
    Engine::TweenHandle move_;
};

// A fixed ring of flying stars; each Get hands out the one used longest ago.
class CollectedStarsPool : public Engine::Component {
    ENGINE_COMPONENT_NAMED(CollectedStarsPool, "Game.Pilot.CollectedStarsPool")
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void Awake() override;
    // Null without effects.
    CollectedStar* Get();

    Engine::Handle<Engine::GameObject> prefab;
    int poolSize = 5;
    std::vector<Engine::Handle<CollectedStar>> pool;

private:
    std::size_t next_ = 0;
};

class StarsCounter : public Engine::Component {
    ENGINE_COMPONENT_NAMED(StarsCounter, "Game.Pilot.StarsCounter")
    void VisitFields(Engine::FieldVisitor& visitor) override;

    // Counts the star and sends a flying star from `startPosition` to the icon.
    void AddStar(Engine::Vector3 startPosition);
    // A flying star arrived: the number shows the count, icon and number punch (queued after
    // a running punch), the hit sounds.
    void Hit();

    Engine::Handle<CollectedStarsPool> pool;
    Engine::Handle<CounterUI> counter;
    Engine::Handle<Engine::Transform> starIconTransform;
    Engine::Handle<Engine::Transform> textTransform;
    float punchSrength = 0.3f;
    float puncTime = 0.4f;
    Engine::Ease::Type puncEase = Engine::Ease::OutQuad;
    Engine::Handle<SoundBase> throwSound;
    Engine::Handle<SoundBase> hitSound;
    int collected = 0;
    Engine::Sequence punch;
};

// On the player's plane: collects the stars it touches.
class StarsCollector : public Engine::Component, public Engine::ITriggerHandler2D {
    ENGINE_COMPONENT_NAMED(StarsCollector, "Game.Pilot.StarsCollector")
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void OnTriggerEnter2D(Engine::Collider2D& other) override;
    void OnTriggerExit2D(Engine::Collider2D&) override {}

    Engine::Handle<StarsCounter> counter;
};

}  // namespace Game::Pilot
