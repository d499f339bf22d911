// The x-ray card puzzle of the doctor's room: after each x-ray a card slides in with the
// snapshots while the room dims; every place on the card shows the picture of one snapshot,
// and the child drags each matching snapshot onto its place. A snapshot dropped on a wrong
// place (with the mistake sound) or on none flies back to the card. When every place is
// filled the card hides, the room brightens and the puzzle calls back.
//
// Everything the puzzle starts (tweens, the idle and pause timers, the finger) is owned by
// the puzzle's or the snapshot's object, so leaving the scene mid-puzzle leaves nothing behind.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/core/delegate.h"
#include "engine/physics/physics2d.h"
#include "engine/render/sprite_renderer.h"
#include "engine/tween/tween.h"
#include "game/toolkit/pointer_input.h"
#include "game/toolkit/show_object.h"
#include "game/toolkit/sound_components.h"
#include "game/toolkit/timers.h"
#include "game/tutorials/finger.h"

namespace Game::Doctor {

// Two pictures are the same picture when both come from the same sprite asset.
bool SamePicture(const Engine::Sprite& a, const Engine::Sprite& b);

class XRaySnapshot : public Engine::Component {
    ENGINE_COMPONENT_NAMED(XRaySnapshot, "Game.Doctor.XRaySnapshot")
    void VisitFields(Engine::FieldVisitor& visitor) override;
    // While enabled the drag handler is enabled and its drags are forwarded; while disabled
    // the handler is disabled and nothing is forwarded.
    void OnEnable() override;
    void OnDisable() override;

    using SnapshotEvent = Engine::Event<void(XRaySnapshot&, Engine::Vector3)>;
    SnapshotEvent OnBeginDrag;
    SnapshotEvent OnEndDrag;
    SnapshotEvent OnDrag;

    // World position of the snapshot.
    Engine::Vector3 Position() const { return transform()->position(); }
    Engine::Rigidbody2D* Rigidbody() const { return _rigidbody2D.Get(); }
    Engine::Sprite Sprite() const;
    void SetSprite(const Engine::Sprite& sprite);
    // Back under `root` at local position zero and local scale one.
    void ResetParent();

    Engine::Handle<Engine::Rigidbody2D> _rigidbody2D;
    Engine::Handle<Engine::SpriteRenderer> spriteRenderer;
    Engine::Handle<PointerDragHandler> dragHandler;
    Engine::Handle<Engine::Transform> root;

private:
    void BeginDrag(PointerDragHandler& handler, Engine::Vector3 at);
    void Dragging(PointerDragHandler& handler, Engine::Vector3 at);
    void EndDrag(PointerDragHandler& handler, Engine::Vector3 at);
};

class XRayTarget : public Engine::Component {
    ENGINE_COMPONENT_NAMED(XRayTarget, "Game.Doctor.XRayTarget")
    void VisitFields(Engine::FieldVisitor& visitor) override;

    Engine::Sprite Sprite() const;
    void SetSprite(const Engine::Sprite& sprite);

    Engine::Handle<Engine::SpriteRenderer> spriteRenderer;
};

// The step that brings the card in: the card slides to its visible point, then the snapshots
// slide out of their pockets one after another.
class ShowCard : public Engine::Component {
    ENGINE_COMPONENT_NAMED(ShowCard, "Game.Doctor.ShowCard")
    void VisitFields(Engine::FieldVisitor& visitor) override;

    void Run(std::function<void()> onComplete);

    Engine::Handle<ShowObject> showCard;
    std::vector<Engine::Handle<Engine::Transform>> snapshots;
    float snapshotsLocalOffsetX = 0;
    float showSnapshotTime = 0.2f;
    Engine::Ease::Type showSnapshotEase = Engine::Ease::OutQuad;
    Engine::Handle<SoundBase> showSnapshotSound;
    Engine::Handle<SoundBase> showCardSound;
    std::function<void()> onComplete;

private:
    void SlideFrom(std::size_t index);
    void Done();
};

// The step that takes the card away: the given transforms slide back in together, then the
// card slides out.
class HideCard : public Engine::Component {
    ENGINE_COMPONENT_NAMED(HideCard, "Game.Doctor.HideCard")
    void VisitFields(Engine::FieldVisitor& visitor) override;

    void Run(std::function<void()> onComplete, const std::vector<Engine::Transform*>& snapshots);
    void PlayShowSnapshotSound();

    Engine::Handle<ShowObject> hideCard;
    float hideSnapshotTime = 0.2f;
    Engine::Ease::Type hideSnapshotEase = Engine::Ease::OutQuad;
    Engine::Handle<SoundBase> hideSnapshotSound;
    Engine::Handle<SoundBase> hideCardSound;
    std::function<void()> onComplete;

private:
    void HideTheCard();
};

// The overlay that dims the room behind the card: a sprite drawn between the room and the card
// (a user-interface image would be drawn above the card), tweened between two colours.
class Fader : public Engine::Component {
    ENGINE_COMPONENT_NAMED(Fader, "Game.Doctor.Fader")
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void Awake() override;

    void Fade(float time);
    void Unfade(float time);

    Engine::Handle<Engine::SpriteRenderer> image;
    Engine::Color visibleColor{0, 0, 0, 0.45f};
    Engine::Color invisibleColor{0, 0, 0, 0};

private:
    void To(Engine::Color color, float time);
    Engine::TweenHandle tween_;
};

// The wobble of a picked snapshot: it grows to pickedScale while its rotation shakes.
class SnapshotPickupFeedback : public Engine::Component {
    ENGINE_COMPONENT_NAMED(SnapshotPickupFeedback, "Game.Doctor.SnapshotPickupFeedback")
    void VisitFields(Engine::FieldVisitor& visitor) override;

    void Do(XRaySnapshot& snapshot);
    // Ends the wobble: completed, it ends grown and upright; killed, it stays at the scale it
    // had and stands upright again (a cut shake would leave it askew).
    void Stop(bool complete = false);

    float feedbackTime = 0.2f;
    float pickedScale = 1.2f;
    float shakeRotationStrength = 90;
    Engine::Sequence pickupTween;

private:
    Engine::Handle<XRaySnapshot> picked_;
};

// The idle tip of the puzzle: a finger carries a random snapshot of the quest to its place
// and the snapshot goes back; after a pause, again with another snapshot.
class CardPuzzleTip : public Engine::Component {
    ENGINE_COMPONENT_NAMED(CardPuzzleTip, "Game.Doctor.CardPuzzleTip")
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void OnDisable() override;
    void OnDestroy() override;

    // Keeps the snapshots still to place and demonstrates.
    void Run(const std::vector<Engine::Handle<XRaySnapshot>>& snapshots);
    void CreateTutorial();
    void Hide();
    // The child picked `snapshot`: the demonstration ends where it stands when it moves that
    // snapshot, else completed (its snapshot back at its start); the finger, the wobble and
    // the pause timer stop.
    void Stop(XRaySnapshot* snapshot);
    void KillTween(bool complete);
    bool isRunning() const { return tutorial != nullptr || (hidenTimer && hidenTimer->isRunning()); }

    Engine::Handle<Components::Timer> hidenTimer;
    std::vector<Engine::Handle<XRayTarget>> targets;
    Engine::Handle<SnapshotPickupFeedback> pickupFeedback;
    float returnBackTime = 0.5f;
    float dragTime = 1;

    std::vector<Engine::Handle<XRaySnapshot>> quest;
    std::unique_ptr<Kormo_Tutorials::FingerTutorial> tutorial;
    Engine::Handle<XRaySnapshot> target;
    Engine::Sequence tween;

private:
    void StopFinger();
};

class CardPuzzle : public Engine::Component {
    ENGINE_COMPONENT_NAMED(CardPuzzle, "Game.Doctor.CardPuzzle")
    void VisitFields(Engine::FieldVisitor& visitor) override;
    // A puzzle left mid-run stops its timer and tip and leaves the snapshots.
    void OnDestroy() override;

    // Starts the puzzle; calls back once, after the card has hidden.
    void Run(std::function<void()> onComplete);
    void StopTimer();
    bool IsRunning() const { return onComplete != nullptr; }

    Engine::Handle<ShowCard> showCard;
    Engine::Handle<HideCard> hideCard;
    Engine::Handle<Fader> fader;
    std::vector<Engine::Handle<XRayTarget>> targets;
    std::vector<Engine::Handle<XRaySnapshot>> snapshots;
    float dropOnTargetCheckRadius = 0.5f;
    float defaultOffsetFromOrigin = 0;
    float resetPositionTime = 0.3f;
    // Kept in scene data, not read.
    float completedScale = 1;
    Engine::Handle<SnapshotPickupFeedback> pickupFeedback;
    Engine::Handle<Components::Timer> idleTimer;
    Engine::Handle<CardPuzzleTip> tip;
    Engine::Handle<SoundBase> completeSound;
    Engine::Handle<SoundBase> mistakeSound;
    Engine::Handle<SoundBase> putSound;

    std::vector<Engine::Handle<XRaySnapshot>> quest;
    std::vector<Engine::Handle<XRaySnapshot>> completed;
    std::function<void()> onComplete;

    // The place under a dropped snapshot (null for none): the first collider carrying a
    // place, in query order, within the drop radius around the snapshot.
    XRayTarget* TargetUnder(const XRaySnapshot& snapshot) const;

private:
    void BuildQuest();
    void Ready();
    void Listen(XRaySnapshot& snapshot);
    void Unlisten(XRaySnapshot& snapshot);
    void StartIdleTimer();
    void BeginDrag(XRaySnapshot& snapshot, Engine::Vector3 at);
    void Drag(XRaySnapshot& snapshot, Engine::Vector3 at);
    void EndDrag(XRaySnapshot& snapshot, Engine::Vector3 at);
    void FlyBack(XRaySnapshot& snapshot);
    void Put(XRaySnapshot& snapshot);
    void CheckCompletion();
    void Complete();
    void Finish();
    std::vector<XRaySnapshot*> LiveSnapshots() const;

    // Set from the last put to the callback, so that the puzzle completes once.
    bool completing_ = false;
};

}  // namespace Game::Doctor
