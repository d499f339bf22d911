// The pilot game's traffic: planes launched on free flight lines, oncoming (flying left) or
// catching up from behind (flying right). A plane that reaches the player's plane on its line
// is pushed back to a fixed gap and waits there until the child changes line; while it waits,
// an idle tip shows the button to press.
//
// A plane is inactive in the pool or active in exactly one of its three states; each state
// acts on the physics step only while enabled.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/events.h"
#include "engine/physics/physics2d.h"
#include "engine/routine/routine.h"
#include "engine/tween/tween.h"
#include "game/minigames/pilot/flight.h"
#include "game/toolkit/timers.h"
#include "game/tutorials/blinking_tap.h"

namespace Game::Pilot {

class Plane;
class PlaneCloseToPlayerState;
class PlaneBussyState;

// The zone of a plane: tells when the player's plane enters or leaves its trigger.
class PlayerTrigger : public Engine::Component, public Engine::ITriggerHandler2D {
    ENGINE_COMPONENT_NAMED(PlayerTrigger, "Game.Pilot.PlayerTrigger")
    void OnTriggerEnter2D(Engine::Collider2D& other) override;
    void OnTriggerExit2D(Engine::Collider2D& other) override;

    Engine::Event<void(PilotPlayer*)> OnPlayerEnter;
    Engine::Event<void(PilotPlayer*)> OnPlayerExit;

private:
    static PilotPlayer* PlayerOf(Engine::Collider2D& other);
};

class PlaneMovement : public Engine::Component {
    ENGINE_COMPONENT_NAMED(PlaneMovement, "Game.Pilot.PlaneMovement")
    void VisitFields(Engine::FieldVisitor& visitor) override;
    // One physics step of steady flight along `direction`.
    void Move(Engine::Vector3 direction);

    float speed = 2;
    Engine::Handle<Engine::Rigidbody2D> _rigidbody2D;
};

class PlaneFreeState : public Engine::Component {
    ENGINE_COMPONENT_NAMED(PlaneFreeState, "Game.Pilot.PlaneFreeState")
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void Awake() override { SetEnabled(false); }
    void FixedUpdate() override;
    void OnDestroy() override { Listen(false); }
    void Enter(Plane* plane);

    Engine::Handle<PlayerTrigger> playerTrigger;
    Engine::Handle<PlaneCloseToPlayerState> planeCloseToPlayerState;
    Engine::Handle<Plane> target;

private:
    void Listen(bool on);
    void PlayerEntered(PilotPlayer* player);
};

class PlaneCloseToPlayerState : public Engine::Component {
    ENGINE_COMPONENT_NAMED(PlaneCloseToPlayerState, "Game.Pilot.PlaneCloseToPlayerState")
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void Awake() override { SetEnabled(false); }
    void FixedUpdate() override;
    void OnDestroy() override { Listen(false); }
    void Enter(Plane* plane, PilotPlayer* player);
    void Exit();

    float minDistance = 2.5f;
    Engine::Handle<PlayerTrigger> playerTrigger;
    Engine::Handle<PlaneFreeState> freeState;
    Engine::Handle<PlaneBussyState> bussyState;
    Engine::Handle<Plane> target;
    Engine::Handle<PilotPlayer> player;

private:
    void Listen(bool on);
    void PlayerLeft(PilotPlayer* player);
};

class PilotActionStageTip;

class PlaneBussyState : public Engine::Component {
    ENGINE_COMPONENT_NAMED(PlaneBussyState, "Game.Pilot.PlaneBussyState")
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void Awake() override { SetEnabled(false); }
    void FixedUpdate() override;
    void Enter(Plane* plane, PilotPlayer* player, float overlap);
    // Tweens the plane back by `overlap` along its flight, so the gap becomes minDistance.
    void Push(float overlap);
    // Back to the free state's hands: stops the wait, the tip and the push.
    void Exit();

    float pushTime = 0.3f;
    Engine::Ease::Type pushEase = Engine::Ease::OutQuad;
    Engine::Handle<PlaneFreeState> freeState;
    Engine::Handle<Components::Timer> idleTimer;
    Engine::Handle<PilotActionStageTip> tip;
    Engine::Handle<Plane> target;
    Engine::Handle<PilotPlayer> player;
    Engine::Handle<Engine::Rigidbody2D> planeRigidbody;

private:
    Engine::TweenHandle push_;
};

class Plane : public Engine::Component {
    ENGINE_COMPONENT_NAMED(Plane, "Game.Pilot.Plane")
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void Awake() override;

    // Takes the line, appears at its entry point and flies free.
    void Show(Pilot::Line* line);
    // Frees its line and goes back to the pool.
    void Hide();
    // One physics step of steady flight.
    void Move();
    // From now on until its next show the plane flies past the player's plane without
    // stopping (the flight is over).
    void LetPass();

    bool IsOncoming() const { return isOncoming; }
    Engine::Vector2 Position() const;
    bool IsActive() const { return gameObject()->activeSelf(); }
    Pilot::Line* GetLine() const { return line_.Get(); }
    bool passing() const { return passing_; }

    bool isOncoming = true;
    Engine::Handle<Engine::Rigidbody2D> _rigidbody;
    Engine::Handle<PlaneMovement> movement;
    Engine::Handle<PlaneFreeState> freeState;
    Engine::Vector3 Direction{-1, 0, 0};

private:
    Engine::Handle<Pilot::Line> line_;
    bool passing_ = false;
};

class PlanesPool : public Engine::Component {
    ENGINE_COMPONENT_NAMED(PlanesPool, "Game.Pilot.PlanesPool")
    void VisitFields(Engine::FieldVisitor& visitor) override;
    // A random inactive plane; null when every plane flies.
    Plane* Get();

    std::vector<Engine::Handle<Plane>> avaiablePlanes;
};

class Traffic : public Engine::Component {
    ENGINE_COMPONENT_NAMED(Traffic, "Game.Pilot.Traffic")
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void FixedUpdate() override { CheckPlanes(); }

    void LaunchRandomPlane();
    // A random free line, or null.
    Line* GetFreeLine();
    // Hides the planes that have left the field.
    void CheckPlanes();

    Engine::Handle<Components::RandomizedTimer> planesSpawnTimer;
    Engine::Handle<Engine::Transform> leftBound;
    Engine::Handle<Engine::Transform> rightBound;
    Engine::Handle<PlanesPool> pool;
    std::vector<Engine::Handle<Line>> lines;
    std::vector<Engine::Handle<Plane>> planesOnField;
};

// The idle tip of the flight: a finger taps the button that leads away from the waiting
// plane for tapRepeats taps, hides for hidenTime, and again, until stopped.
class PilotActionStageTip : public Tutorials::BlinkingTapTip {
    ENGINE_COMPONENT_NAMED(PilotActionStageTip, "Game.Pilot.PilotActionStageTip")
    void VisitFields(Engine::FieldVisitor& visitor) override;

    // Chooses the button once (middle line: either, drawn at random) and starts the finger;
    // a running tip is stopped first.
    void Run();
    // Also forgets the button.
    void Stop() override;
    void CreateTutorial(Engine::RectTransform* target);
    // The button the running tip points at.
    Engine::RectTransform* pointed() const { return pointed_.Get(); }

    Engine::Handle<PilotPlayer> player;
    Engine::Handle<Line> top;
    Engine::Handle<Line> middle;
    Engine::Handle<Line> bottom;
    Engine::Handle<Engine::RectTransform> buttonUp;
    Engine::Handle<Engine::RectTransform> buttonDown;

private:
    Engine::Handle<Engine::RectTransform> pointed_;
};

}  // namespace Game::Pilot
