// The actors of the expedition and its task panel: the astronaut (the player's kid in the
// astronaut's skin), the cart, the spaceship, the astronaut's shadow, the drone with its
// laser, and the panel whose icons show the four artifacts to bring back and tick each one
// as it is found. Every tween, delayed call and routine they start is owned by their own
// object, so leaving the scene stops them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/anim/skeleton.h"
#include "engine/render/sprite_renderer.h"
#include "engine/routine/routine.h"
#include "engine/tween/tween.h"
#include "engine/ui/graphic.h"
#include "game/minigames/astronaut/field.h"
#include "game/toolkit/sound_components.h"

namespace Game::Astronaut {

class Astronaut : public Engine::Component {
    ENGINE_COMPONENT_NAMED(Astronaut, "Game.Astronaut.Astronaut")
    void VisitFields(Engine::FieldVisitor& visitor) override;

    // The walk or idle clip on track 0, looping.
    void Move();
    void Stop();
    // Walks there with jumpsCount bounces over `time` (linear), landing at the position's x
    // and z at its own height; each bounce tops at the position's height.
    void MoveTo(Engine::Vector3 position, float time);
    // Into the ship: MoveInsideShip towards the enter point.
    void EnterSpaceShip(Engine::Transform* enterPoint, float animationTime);
    // To `t`'s position and local scale over `animationTime`.
    void MoveInsideShip(Engine::Transform* t, float animationTime);
    void Show();
    void Hide();
    // Kept for animation events; the ship's own sound plays instead.
    void PlayEnterSound() {}

    Engine::Handle<Engine::SkeletonAnimation> skeleton;
    std::string walkAnimation = "spaceman_walk";
    std::string idleAnimation = "Idle";
    int jumpsCount = 2;
};

class Cart : public Engine::Component {
    ENGINE_COMPONENT_NAMED(Cart, "Game.Astronaut.Cart")
    void VisitFields(Engine::FieldVisitor& visitor) override;

    static constexpr std::string_view ANIM_BOOL_MOVING = "Moving";

    // The moving sound and "Moving" true; Stop undoes both.
    void Move();
    void Stop();
    void PlayMovingSound();
    void StopMovingSound();

    Engine::Handle<Engine::Animator> animator;
    Engine::Handle<Engine::Transform> OutsideTransform;
    Engine::Handle<Engine::Transform> InsideTransform;
    Engine::Handle<SoundBase> movingSound;
};

class SpaceShip : public Engine::Component {
    ENGINE_COMPONENT_NAMED(SpaceShip, "Game.Astronaut.SpaceShip")
    void VisitFields(Engine::FieldVisitor& visitor) override;

    static constexpr std::string_view ANIMATION_OPEN_TRIGGER_NAME = "Open";
    static constexpr std::string_view ANIMATION_LAUNCH_TRIGGER_NAME = "Launch";

    void Open() { SetTrigger(std::string(ANIMATION_OPEN_TRIGGER_NAME)); }
    void Launch() { SetTrigger(std::string(ANIMATION_LAUNCH_TRIGGER_NAME)); }
    void SetTrigger(const std::string& trigger);
    Engine::Transform* EnterPoint() const { return enterPoint.Get(); }
    Engine::Transform* ExitPoint() const { return exitPoint.Get(); }

    Engine::Handle<Engine::Animator> animator;
    Engine::Handle<Engine::Transform> enterPoint;
    Engine::Handle<Engine::Transform> exitPoint;
};

// Keeps the shadow on the ground while the astronaut jumps: every frame its height goes back
// to the one it had when created.
class PlayerShadow : public Engine::Component {
    ENGINE_COMPONENT_NAMED(PlayerShadow, "Game.Astronaut.PlayerShadow")
    void Awake() override;
    void LateUpdate() override;

    float initialY = 0;
};

class TargetIcon : public Engine::Component {
    ENGINE_COMPONENT_NAMED(TargetIcon, "Game.Astronaut.TargetIcon")
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void Awake() override;
    void OnDestroy() override;

    // The task's artifact picture, and the tick once that artifact is picked up.
    void Show(Task& target);
    void Complete();

    Engine::Handle<Engine::GameObject> mark;
    Engine::Handle<Engine::Image> image;

private:
    std::weak_ptr<Task> shown_;
};

class TaskPanel : public Engine::RoutineHost {
    ENGINE_COMPONENT_NAMED(TaskPanel, "Game.Astronaut.TaskPanel")
    void VisitFields(Engine::FieldVisitor& visitor) override;

    // Shows one icon per task, the first at once and then one every taskShowInterval
    // (scaled time); the seconds that takes: taskShowInterval for each task.
    float Show(const std::vector<std::shared_ptr<Task>>& tasks);
    void PlayTaskSound();

    std::vector<Engine::Handle<TargetIcon>> targetsIcons;
    Engine::Handle<Engine::RectTransform> Root;
    float taskShowInterval = 1;
    Engine::Handle<SoundBase> showTaskSound;

private:
    Engine::Routine ShowIcons(std::vector<std::shared_ptr<Task>> tasks);
};

// The drone: it flies between its place in the cart, its place beside the cart and the
// artifacts, fires its laser at rocks, and at the end flies into the ship. Every flight takes
// moveAnimationTime; its delayed calls run on real time.
class UFOController : public Engine::RoutineHost {
    ENGINE_COMPONENT_NAMED(UFOController, "Game.Astronaut.UFOController")
    void VisitFields(Engine::FieldVisitor& visitor) override;

    static constexpr std::string_view ON_CART = "OnCart";
    static constexpr std::string_view PICK_UP = "PickUp";
    static constexpr std::string_view FRONT_LAYER = "Front";
    static constexpr std::string_view MIDDLE_LAYER = "Middle";

    // Each returns the seconds after which its flight is over.
    float GoOutside();
    float GoInside();
    float EnterSpaceShip(Engine::Transform* point);
    // Flies above the artifact, plays the pick-up and then picks it up:
    // moveAnimationTime + pickUpTime.
    float PickUp(Artifact* artifact);
    // A beam towards the rock, d / laserSpeed seconds for a distance d; the rock breaks when
    // it arrives.
    void Fire(Rock* rock);
    void Show();
    void Hide();
    void SetOnCart(bool onCart);
    void SetFront();
    void SetMiddle();
    void ShowLaser();
    void HideLaser();
    void ResetLaser();
    void MoveLaser(float time);
    void PlayFireSound();
    void PlayMovingSound();
    void PlayPickUpSound();

    Engine::Handle<Engine::Transform> root;
    Engine::Handle<Engine::Transform> ufo;
    Engine::Handle<Engine::Animator> animator;
    Engine::Handle<Engine::SpriteRenderer> _renderer;
    Engine::Handle<Cart> cart;
    Engine::Handle<Engine::Transform> laser;
    float laserSpeed = 2;
    float moveAnimationTime = 1;
    float pickUpTime = 1;
    Engine::Vector2 onTargetPositionOffset;
    Engine::Handle<SoundBase> fireSound;
    Engine::Handle<SoundBase> movingSound;
    Engine::Handle<SoundBase> pickUpSound;
    Engine::Vector2 targetPositon;

private:
    // Moves and scales the body to `t` over moveAnimationTime.
    Engine::TweenHandle Fly(Engine::Transform* t);
    Engine::Routine PickUpRoutine(Engine::Handle<Artifact> artifact);
    void Later(float seconds, std::function<void()> call);
};

}  // namespace Game::Astronaut
