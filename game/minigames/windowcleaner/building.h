// The window cleaner's building and machines: the windows, the crane that carries the
// cleaner's cradle, the zooming camera, the washing slider's show and hide, the random
// pictures of the front and the cleaner's idle animation.
//
// Moves and zooms are tweens linked to the component's object, so they end silently with
// the scene.
#pragma once

#include <string>
#include <vector>

#include "engine/anim/particles.h"
#include "engine/anim/skeleton.h"
#include "engine/render/camera.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_renderer.h"
#include "engine/routine/routine.h"
#include "engine/tween/tween.h"
#include "game/minigames/windowcleaner/washing.h"
#include "game/toolkit/pointer_input.h"
#include "game/toolkit/timers.h"
#include "game/toolkit/tween_presets.h"

namespace Game::Cleaner {

// One window of the building: a tap on it goes to the controller through its click handler's
// event list; it sparkles when chosen wrongly and when washed.
class Window : public Engine::Component, public IActivable, public IDeactivable {
    ENGINE_COMPONENT_NAMED(Window, "Game.Cleaner.Window")
    void VisitFields(Engine::FieldVisitor& visitor) override;

    // The click handler on or off.
    void Activate() override;
    void Deactivate() override;
    void Blink();

    Engine::Handle<PointerClickHandler> clickable;
    Engine::Handle<Engine::ParticleSystem> blink;
};

// The crane: the main platform moves sideways and the cradle up and down, together.
class CraneController : public Engine::Component {
    ENGINE_COMPONENT_NAMED(CraneController, "Game.Cleaner.CraneController")
    void VisitFields(Engine::FieldVisitor& visitor) override;

    // Kills a running move (no completion), raises onStartMove, moves the platform's x to the
    // position's x and the cradle's y to its y + yPositionOffset over moveTime; raises
    // onEndMove when both are there.
    void MoveTo(Engine::Vector3 position);
    void StartMove();
    void EndMove();
    bool IsMoving() const { return _moveTween.IsActive(); }

    float moveTime = 1;
    Engine::Handle<Engine::Transform> _mainPlatform;
    Engine::Handle<Engine::Transform> _playerPlatform;
    Engine::Ease::Type moveEase = Engine::Ease::InOutQuad;
    float yPositionOffset = 0;
    Engine::PersistentEvent onStartMove;
    Engine::PersistentEvent onEndMove;
    Engine::Event<void()> OnStartMove;
    Engine::Event<void()> OnEndMove;
    Engine::Sequence _moveTween;
};

// The camera that zooms in on a window and back out to the whole building.
class CameraController : public Engine::Component {
    ENGINE_COMPONENT_NAMED(CameraController, "Game.Cleaner.CameraController")
    void VisitFields(Engine::FieldVisitor& visitor) override;

    // Zooms to minOrthoSize over focusTime and moves to the point's x and y at focusZ.
    void Focus(Engine::Transform* point);
    // Zooms to maxOrthoSize and moves to defaultPoint.
    void ResetFocus();
    // Kills a running move (no completion) and moves over moveTime with moveEase.
    void MoveTo(Engine::Vector3 position);

    Engine::Handle<Engine::Camera> target;
    Engine::Handle<Engine::Transform> defaultPoint;
    float focusZ = -10;
    float focusTime = 0.6f;
    float moveTime = 0.6f;
    Engine::Ease::Type focusEase = Engine::Ease::InOutQuad;
    Engine::Ease::Type moveEase = Engine::Ease::InOutQuad;
    float minOrthoSize = 2.5f;
    float maxOrthoSize = 5;
    Engine::TweenHandle focusTween;
    Engine::TweenHandle moveTween;

private:
    void Zoom(float size);
};

// Shows and hides an interface piece by its two anchored moves.
class Showable : public Engine::Component, public IShowable, public IHideable {
    ENGINE_COMPONENT_NAMED(Showable, "Game.Cleaner.Showable")
    void VisitFields(Engine::FieldVisitor& visitor) override;

    // Activates the target and plays the show move.
    void Show() override;
    // Plays the hide move, then deactivates the target.
    void Hide() override;

    Engine::Handle<Engine::GameObject> target;
    Engine::Handle<DOAchorPosition> showAnimation;
    Engine::Handle<DOAchorPosition> hideAnimation;

private:
    // Bumped by every Show and Hide: a hide whose move ends after a later show leaves the
    // target on.
    int serial_ = 0;
};

// Gives each target a picture drawn from `sprites` when created.
class SpriteRandomizer : public Engine::Component {
    ENGINE_COMPONENT_NAMED(SpriteRandomizer, "Game.Cleaner.SpriteRandomizer")
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void Awake() override;

    std::vector<Engine::Handle<Engine::SpriteRenderer>> targets;
    std::vector<std::string> sprites;
};

// The cleaner's skeletal animation: the idle clip with an action now and then.
class CleanerAnimationController : public Engine::RoutineHost {
    ENGINE_COMPONENT_NAMED(CleanerAnimationController, "Game.Cleaner.CleanerAnimationController")
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void Start() override;

    // Sets the clip on track 0; null without a skeleton.
    std::shared_ptr<Engine::TrackEntry> PlayAnimation(const std::string& name, bool loop);

    std::string idleAnimation = "cleaner_idle";
    std::string actionAnimation = "cleaner_idle_2";
    RandomizedFloat actionIntervals{.min = 3, .max = 6};
    Engine::Handle<Engine::SkeletonAnimation> state;
};

}  // namespace Game::Cleaner
