// Washing one window of the window cleaner: the dirt with its patches (bubbles), the washing
// stages that run in turn on it, and the dragged instruments (sponge, water pistol, cleaning
// tool) whose trigger gives every bubble it touches the stage's state.
//
// Every tween is linked to the object it moves (or to the component's object), and the tips
// leave the manager when their stage is destroyed, so leaving the scene mid-wash leaves
// nothing running. A dirt without bubbles would never be touched: its stages complete at once
// (logged), so the window never waits for ever.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "audio/facade/audio_facade.h"
#include "engine/anim/animator.h"
#include "engine/anim/particles.h"
#include "engine/core/delegate.h"
#include "engine/core/events.h"
#include "engine/render/camera.h"
#include "engine/render/sprite_renderer.h"
#include "engine/tween/tween.h"
#include "engine/ui/event_system.h"
#include "game/toolkit/game_path.h"
#include "game/toolkit/pointer_input.h"
#include "game/toolkit/sound_components.h"
#include "game/toolkit/timers.h"
#include "game/tutorials/tips.h"

namespace Game::Cleaner {

enum class BubbleState { Empty = 0, Soap = 1, Water = 2 };
std::span<const Engine::EnumValue> BubbleStateValues();

class IGameStage {
public:
    virtual ~IGameStage() = default;
    virtual void Run() = 0;
};
class IActivable {
public:
    virtual ~IActivable() = default;
    virtual void Activate() = 0;
};
class IDeactivable {
public:
    virtual ~IDeactivable() = default;
    virtual void Deactivate() = 0;
};
class IShowable {
public:
    virtual ~IShowable() = default;
    virtual void Show() = 0;
};
class IHideable {
public:
    virtual ~IHideable() = default;
    virtual void Hide() = 0;
};

// One patch of a window: its soap and its water pictures grow and go as its state changes.
class BubbleWash : public Engine::Component {
    ENGINE_COMPONENT_NAMED(BubbleWash, "Game.Cleaner.BubbleWash")
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void OnDestroy() override;

    // The change depends on the current state only (Empty: the soap shows; Soap: the soap
    // goes and the water shows; Water: the water goes); then the state is `next`.
    void UpdateState(BubbleState next);
    void Clear() { UpdateState(BubbleState::Empty); }
    void ShowSoap();
    // The soap stays for a drawn soapShowTime, then its root is deactivated.
    void HideSoap();
    void ShowWater();
    void HideWater();

    Engine::Handle<Engine::GameObject> soapRoot;
    Engine::Handle<Engine::GameObject> waterRoot;
    RandomizedFloat soapShowTime{.min = 0.2f, .max = 0.4f};
    RandomizedFloat waterShowTime{.min = 0.2f, .max = 0.4f};
    Engine::Vector3 soapVisibleScale = Engine::Vector3::One();
    Engine::Vector3 waterVisibleScale = Engine::Vector3::One();
    std::string soapShownClip = "click4";
    BubbleState state = BubbleState::Empty;

private:
    // Scales `root` to `scale` over `seconds`; a scale tween still running on that root is
    // killed first, so two never fight over one picture.
    Engine::TweenHandle ScaleRoot(const Engine::Handle<Engine::GameObject>& root,
                                  Engine::TweenHandle& running, Engine::Vector3 scale, float seconds);
    Engine::TweenHandle soapTween_;
    Engine::TweenHandle waterTween_;
    Kormo::AudioController::Ref clip_;
};

// The dirt put on a window: its picture and its bubbles.
class Dirt : public Engine::Component, public IShowable, public IHideable, public IActivable {
    ENGINE_COMPONENT_NAMED(Dirt, "Game.Cleaner.Dirt")
    void VisitFields(Engine::FieldVisitor& visitor) override;

    const std::vector<Engine::Handle<BubbleWash>>& Bubbles() const { return bubbles; }
    // The bubbles' root on or off.
    void Activate() override;
    void Deactivate();
    // The dirt's own object on or off.
    void Show() override;
    void Hide() override;
    // Fades the dirt picture to alpha 0 over dirtEffectHideDuration.
    void Clear();

    Engine::Handle<Engine::GameObject> bubblesRoot;
    Engine::Handle<Engine::SpriteRenderer> dirtEffect;
    float dirtEffectHideDuration = 0.5f;
    std::vector<Engine::Handle<BubbleWash>> bubbles;
};

// A dragged instrument. The engine's drag callbacks on its object move it with the pointer;
// its trigger (a child object) reports the bubbles it touches.
class WashInstrument : public Engine::Component,
                       public Engine::IBeginDragHandler,
                       public Engine::IDragHandler,
                       public Engine::IEndDragHandler {
public:
    void VisitFields(Engine::FieldVisitor& visitor) override;

    // The engine's drag receivers; each is ignored unless the instrument is ready, and while
    // the game is paused.
    void OnDrag(Engine::PointerEventData& data) override;
    void OnEndDrag(Engine::PointerEventData& data) override;
    void OnBeginDrag(Engine::PointerEventData& data) override;
    // The kinds' reactions; empty here.
    virtual void Drag() {}
    virtual void BeginDrag() {}
    virtual void EndDrag() {}

    // Ready; moves in to visiblePoint over showTime with showEase.
    void Show();
    // Not ready; ends a drag's reaction, turns the trigger off and moves out to hidenPoint,
    // then deactivates the instrument.
    void Hide();
    // Bounces back to visiblePoint over resetTime (OutBounce).
    void ResetPosition();
    void ActivateTrigger();
    void DeactivateTrigger();
    // Raises onBubbleEnter when `object` carries a bubble (the trigger's enter binding).
    void OnBubbleEnterTrigger(Engine::GameObject* object);
    // Raises onTouched (the reaction as the finger tip shows).
    void TouchReaction() { onTouched.Invoke(); }
    bool IsReady() const { return ready; }

    Engine::PersistentEvent onBubbleEnter{Engine::ArgumentKind::Object};
    Engine::Event<void(BubbleWash*)> OnBubbleEnter;
    Engine::PersistentEvent onTouched;
    Engine::Handle<Logic::Trigger2D> trigger;
    Engine::Handle<Engine::Camera> _camera;
    Engine::Handle<Engine::Transform> visiblePoint;
    Engine::Handle<Engine::Transform> hidenPoint;
    float showTime = 0.5f;
    float hideTime = 0.5f;
    float resetTime = 0.5f;
    Engine::Ease::Type showEase = Engine::Ease::OutBack;
    Engine::Ease::Type hideEase = Engine::Ease::InBack;
    Engine::Event<void()> OnUserStartDrag;
    Engine::Event<void()> OnUserEndDrag;

    Engine::TweenHandle resetTween;
    Engine::TweenHandle showTween;
    bool ready = false;
    Engine::Vector2 offset;

private:
    Engine::Vector3 PointerWorld(const Engine::PointerEventData& data) const;
    bool Accepts() const;
    Engine::TweenHandle hideTween_;
};

// The sponge: a springy punch of its picture's scale while it is dragged.
class Sponge : public WashInstrument {
    ENGINE_COMPONENT_NAMED(Sponge, "Game.Cleaner.Sponge")
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void BeginDrag() override;
    // Rewinds the punch to its start, then kills it.
    void EndDrag() override;

    Engine::Handle<Engine::Transform> spongeTransform;
    Engine::Vector3 onDragTweenPunch{0.15f, 0.15f, 0};
    float onDragTweenTime = 0.5f;
    Engine::Ease::Type onDragTweenEase = Engine::Ease::OutQuad;
    Engine::TweenHandle onDragTween;
};

// The water pistol: water sound and spray while it is dragged.
class Pistol : public WashInstrument {
    ENGINE_COMPONENT_NAMED(Pistol, "Game.Cleaner.Pistol")
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void OnDestroy() override { StopSound(); }
    void BeginDrag() override;
    void EndDrag() override;

    void PlaySound();
    void PlayParticle();
    void StopSound();
    void StopParticles();

    Engine::Handle<SoundBase> waterSound;
    Engine::Handle<Engine::ParticleSystem> particles;
};

// The cleaning tool's animation state machine: triggers "Active" and "Idle".
class CleanAnimController : public Engine::Component {
    ENGINE_COMPONENT_NAMED(CleanAnimController, "Game.Cleaner.CleanAnimController")
    void VisitFields(Engine::FieldVisitor& visitor) override;

    void Active();
    void Idle();

    Engine::Handle<Engine::Animator> _anim;
};

// The cleaning tool (the squeegee): its animation works while it is dragged.
class Clean : public WashInstrument {
    ENGINE_COMPONENT_NAMED(Clean, "Game.Cleaner.Clean")
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void BeginDrag() override;
    void EndDrag() override;
    // The sound and the sparkles (for animation events).
    void PlayParticle();

    Engine::Handle<CleanAnimController> animationController;
    Engine::Handle<Engine::ParticleSystem> particles;
    Engine::Handle<SoundBase> playSound;
};

// One washing step: the instrument is shown and every bubble it touches takes
// acrtiveBubbleState; the stage completes once the touched share reaches
// bubblesActiveForComplete. The one stage component serves every window in turn.
class WashingStage : public Engine::Component, public IGameStage {
    ENGINE_COMPONENT_NAMED(WashingStage, "Game.Cleaner.WashingStage")
public:
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void OnDestroy() override;

    // The window's dirt for the next run: its live bubbles, none active.
    void SetDirt(Cleaner::Dirt* dirt);
    void Run() override;
    void Complete();
    void BubbleEnter(BubbleWash* bubble);
    void StartTutorial();
    void StopTutorial();
    bool IsRunning() const { return running_; }

    Engine::PersistentEvent onStart;
    Engine::PersistentEvent onComplete;
    Engine::PersistentEvent onProgressChanged{Engine::ArgumentKind::Int};
    // Code listeners, raised after the scene's bindings.
    Engine::Event<void()> OnStart;
    Engine::Event<void()> OnComplete;
    Engine::Event<void(int)> OnProgressChanged;

    Tutorials::DragTip tip;
    float fingerScale = 1;
    Engine::Handle<Path> dragPath;
    BubbleState acrtiveBubbleState = BubbleState::Soap;
    Engine::Handle<WashInstrument> instrument;
    float bubblesActiveForComplete = 0.8f;

    std::vector<Engine::Handle<BubbleWash>> bubbles;
    std::vector<Engine::Handle<BubbleWash>> activeBubbles;
    Engine::Handle<Cleaner::Dirt> dirt;
    Engine::Vector3 initialFingerScale = Engine::Vector3::One();

protected:
    void Activate(BubbleWash* bubble);
    void RaiseProgress();
    void Listen(bool on);
    bool running_ = false;
};

// The washing stage that first fades the dirt picture out.
class Washing : public WashingStage {
    ENGINE_COMPONENT_NAMED(Washing, "Game.Cleaner.Washing")
public:
    void Run() override;
};

}  // namespace Game::Cleaner
