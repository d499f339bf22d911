// The steps the fireman's stages are made of: the fireman and the cheering neighbours, the
// walk onto the field, the room choice with its tap tip, the spraying of one room, the loose
// hose dragged back onto the hydrant and the tap on the hydrant.
//
// Every step keeps its callback until it reports, and forgets it (and every listener, delayed
// call, routine and tip) when its object is destroyed, so a scene left mid-step leaves
// nothing running.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/anim/particles.h"
#include "engine/anim/skeleton.h"
#include "engine/physics/physics2d.h"
#include "engine/routine/routine.h"
#include "game/minigames/fireman/water.h"
#include "game/toolkit/movers.h"
#include "game/toolkit/pointer_input.h"
#include "game/toolkit/sound_components.h"
#include "game/tutorials/tips.h"

namespace Game::Fireman {

// The player's kid as the fireman: its clips by name on track 0.
class FiremanCharacter : public Engine::Component {
    ENGINE_COMPONENT_NAMED(FiremanCharacter, "Game.Fireman.FiremanCharacter")
    void VisitFields(Engine::FieldVisitor& visitor) override;

    void SetAnimation(const std::string& name, bool loop);
    void Extinguish() { SetAnimation(animation_extinguish, true); }
    void Idle() { SetAnimation(animation_idle, true); }
    // Walks (move clip, footsteps) to the target's position over `time`, linear; the
    // footsteps stop on arrival.
    Move MoveTo(float time, Engine::Transform* target);

    Engine::Handle<Engine::SkeletonAnimation> skeleton;
    std::string animation_move = "fireman_run";
    std::string animation_extinguish = "doctor_action";
    std::string animation_idle = "doctor_idle";
    Engine::Handle<SoundBase> footstepsSound;
    // The skeleton, taken on first use.
    Engine::Handle<Engine::SkeletonAnimation> animator;
};

// One of the neighbours watching: idle from the start, happy at the end (layer 0).
class BaseCharacterAnimation : public Engine::Component {
    ENGINE_COMPONENT_NAMED(BaseCharacterAnimation, "Game.Fireman.BaseCharacterAnimation")
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void Start() override;

    void Idle() { PlayAnimation(idleAnimation); }
    void Happy() { PlayAnimation(happyAnimation); }
    void PlayAnimation(const std::string& name);

    Engine::Handle<Engine::Animator> controller;
    std::string idleAnimation = "Idle";
    std::string happyAnimation = "Happy";
};

class MoveFiremanToField : public Engine::Component {
    ENGINE_COMPONENT_NAMED(MoveFiremanToField, "Game.Fireman.MoveFiremanToField")
    void VisitFields(Engine::FieldVisitor& visitor) override;

    // The walk and the growing scale over playerEnterTime; onComplete on arrival.
    void Run(std::function<void()> onComplete);

    Engine::Handle<FiremanCharacter> player;
    Engine::Handle<Engine::Transform> playerTransform;
    Engine::Handle<Engine::Transform> defaultPlayerPosition;
    float playerEnterTime = 2;
    float targetPlayerScale = 1;
};

// Waits for a tap on one of the rooms still burning; the tip points at a random one of them.
class SelectRoom : public Engine::Component {
    ENGINE_COMPONENT_NAMED(SelectRoom, "Game.Fireman.SelectRoom")
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void OnDestroy() override;

    // With no room left burning the choice is logged and reports null at once.
    void Run(std::function<void(FireRoom*)> selectedCallback);
    // Stops listening to the burning rooms.
    void Disable();
    void StopTip();
    // The rooms still burning.
    std::vector<FireRoom*> Burning() const;

    std::vector<Engine::Handle<FireRoom>> rooms;
    Engine::Handle<Tutorials::TapTipComponent> tip;
    // The spoken prompt as the choice starts (optional).
    Engine::Handle<SoundBase> voice;
    std::function<void(FireRoom*)> onSelected;

private:
    void Selected(FireRoom& room);
    std::vector<Engine::Handle<FireRoom>> listened_;
};

// Sprays one room: steam and water at once, the fire weakens from DELAY seconds (real time)
// later, one frame of spraying each frame, until the room is out.
class Extinguishing : public Engine::RoutineHost {
    ENGINE_COMPONENT_NAMED(Extinguishing, "Game.Fireman.Extinguishing")
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void OnDestroy() override;

    static constexpr float DELAY = 1.0f;

    // A null room, or one already out, reports at once.
    void Run(FireRoom* target, std::function<void()> completeCallback);
    // Ends the spraying: steam off, the pending start killed, the water back to its default
    // (it keeps running), the fireman idle. The callback is kept for a later Run to replace.
    void Stop();
    bool IsSpraying() const { return extinguishing.IsRunning(); }

    Engine::Handle<Hose> hose;
    Engine::Handle<FiremanCharacter> fireman;
    Engine::Handle<Engine::ParticleSystem> steamParticles;

    std::function<void()> onComplete;
    Engine::Coroutine extinguishing;
    Engine::Handle<FireRoom> target;
    Engine::TweenHandle delay;

private:
    void Extinguished();
    Engine::Routine Spray();
};

// The hose comes off the hydrant; the child drags its loose end back onto the socket.
class ConnectHose : public Engine::Component {
    ENGINE_COMPONENT_NAMED(ConnectHose, "Game.Fireman.ConnectHose")
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void OnDestroy() override;

    // Turns the hose off, flies the loose end away and waits for it on the socket.
    void Run(std::function<void()> connectedCallback);
    void RunTip();
    void StopTip();
    void StopConnectorMovement();
    bool IsWaiting() const { return onConnected != nullptr; }

    Engine::Handle<Tutorials::DragNDropTipComponent> tip;
    Engine::Handle<Hose> hose;
    Engine::Handle<Engine::Rigidbody2D> draggerBody;
    Engine::Handle<SoundBase> connectedSound;
    Engine::Handle<SoundBase> disconnectedSound;
    Engine::Handle<Engine::Transform> disconectedPosition;
    float disconectTime = 0.5f;
    Engine::Handle<PointerDragHandler> dragHandler;
    Engine::Handle<Logic::Trigger2D> trigger;
    // The spoken prompt as the hose comes off (optional).
    Engine::Handle<SoundBase> voice;

    std::function<void()> onConnected;
    Engine::Vector3 offset;
    Engine::Sequence moveTween;

private:
    void FlyToLoosePosition();
    void EnableDragger();
    void DisableDragger();
    void DragBegin(PointerDragHandler& sender, Engine::Vector3 p);
    void Drag(PointerDragHandler& sender, Engine::Vector3 p);
    void DragEnd(PointerDragHandler& sender, Engine::Vector3 p);
    void Entered(Engine::GameObject* socket);
    void ListenTrigger(bool listen);
};

class TapOnHydrant : public Engine::Component {
    ENGINE_COMPONENT_NAMED(TapOnHydrant, "Game.Fireman.TapOnHydrant")
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void OnDestroy() override;

    void Run(std::function<void()> tapCallback);
    void Stop();

    Engine::Handle<PointerClickHandler> clickHandler;
    Engine::Handle<Hydrant> hydrant;
    Engine::Handle<Tutorials::TapTipComponent> tip;
    // The spoken prompt as the wait starts (optional).
    Engine::Handle<SoundBase> voice;
    std::function<void()> onTap;

private:
    void Tapped();
};

// The hydrant's valve: its tip and click handler, as scene data only.
class Valve : public Engine::Component {
    ENGINE_COMPONENT_NAMED(Valve, "Game.Fireman.Valve")
    void VisitFields(Engine::FieldVisitor& visitor) override;

    Engine::Handle<Tutorials::TapTipComponent> tip;
    Engine::Handle<PointerClickHandler> clickHandler;
};

// Draws the hose between two points: its object is stretched and turned every late update so
// that its sprite (one unit long along x, pivot at the left) runs from `from` to `to`.
class HoseLine : public Engine::Component {
    ENGINE_COMPONENT_NAMED(HoseLine, "Game.Fireman.HoseLine")
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void LateUpdate() override;

    Engine::Handle<Engine::Transform> from;
    Engine::Handle<Engine::Transform> to;
    float thickness = 0.3f;
};

}  // namespace Game::Fireman
