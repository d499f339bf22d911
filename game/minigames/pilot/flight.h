// The pilot game's flight: the three flight lines, the player's plane with its line changes,
// the two big buttons that move it one line up or down, and the pilot's idle animation.
//
// Button blocks and their re-enabling run on real time and are owned by the buttons'
// component; plane moves are rigid-body tweens owned by the plane, so nothing outlives the
// scene.
#pragma once

#include <string>

#include "engine/anim/skeleton.h"
#include "engine/physics/physics2d.h"
#include "engine/routine/routine.h"
#include "engine/tween/tween.h"
#include "engine/ui/controls.h"
#include "game/toolkit/timers.h"

namespace Game::Pilot {

// A flight line: its centre is the line object's position, `t_In` the entry point of
// planes flying left (oncoming), `t_Out` that of planes flying right. One traffic plane or
// one star holds a line at a time.
class Line : public Engine::Component {
    ENGINE_COMPONENT_NAMED(Line, "Game.Pilot.Line")
    void VisitFields(Engine::FieldVisitor& visitor) override;

    Engine::Vector3 Center() const { return transform()->position(); }
    Engine::Vector3 In() const;
    Engine::Vector3 Out() const;
    bool IsFree() const { return isFree; }
    void Take() { isFree = false; }
    void Free() { isFree = true; }

    Engine::Handle<Engine::Transform> t_In;
    Engine::Handle<Engine::Transform> t_Out;
    bool isFree = true;
};

class PilotPlayerMovement : public Engine::Component {
    ENGINE_COMPONENT_NAMED(PilotPlayerMovement, "Game.Pilot.PilotPlayerMovement")
    void VisitFields(Engine::FieldVisitor& visitor) override;

    // Tweens the rigid body to the point's x and y over moveTime; a running move is
    // replaced.
    void MoveTo(Engine::Vector3 position);
    void MoveTo(Engine::Transform* to);

    Engine::Handle<Engine::Rigidbody2D> _rigidbody;
    float moveTime = 0.3f;

private:
    Engine::TweenHandle move_;
};

// The player's plane.
class PilotPlayer : public Engine::Component {
    ENGINE_COMPONENT_NAMED(PilotPlayer, "Game.Pilot.PilotPlayer")
    void VisitFields(Engine::FieldVisitor& visitor) override;
    // The plane starts on initiallLine.
    void Awake() override;

    // `Line` becomes `line` at once; the plane then flies to its centre.
    void Move(Line* line);
    Pilot::Line* GetLine() const { return line_.Get(); }
    void SetLine(Pilot::Line* line) { line_ = Engine::Handle<Pilot::Line>(line); }
    // World x and y.
    Engine::Vector2 Position() const;

    Engine::Handle<Pilot::Line> initiallLine;
    Engine::Handle<PilotPlayerMovement> movement;

private:
    Engine::Handle<Pilot::Line> line_;
};

// The two buttons. A press blocks both for playerMoveTime seconds of real time and moves
// the plane one line; then only the buttons that lead somewhere are made interactable.
// Presses count only while the component is enabled (from the buttons lesson on): a press
// as the buttons slide in would move the plane off the middle line, where the lesson's
// first step blocks the only button left and waits for ever.
class PilotPlayerControlls : public Engine::Component {
    ENGINE_COMPONENT_NAMED(PilotPlayerControlls, "Game.Pilot.PilotPlayerControlls")
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void Awake() override;
    void OnEnable() override { CheckButtons(); }
    void OnDestroy() override;

    void TopPressed();
    void BottomPressed();
    void Move(Line* target);
    void BlockTop() { SetInteractable(b_top, false); }
    void BlockBottom() { SetInteractable(b_bottom, false); }
    void UnblockTop() { SetInteractable(b_top, true); }
    void UnblockBottom() { SetInteractable(b_bottom, true); }
    // Top line: only the bottom button; bottom line: only the top one; middle: both. A
    // button not made interactable keeps its state.
    void CheckButtons();

    Engine::RectTransform* Top() const;
    Engine::RectTransform* Bottom() const;

    float playerMoveTime = 0.5f;
    Engine::Handle<PilotPlayer> player;
    Engine::Handle<Engine::Button> b_top;
    Engine::Handle<Engine::Button> b_bottom;
    Engine::Handle<Line> l_top;
    Engine::Handle<Line> l_middle;
    Engine::Handle<Line> l_bottom;

private:
    static void SetInteractable(const Engine::Handle<Engine::Button>& button, bool on);
    void BlockBoth();
};

// The idle clip of a skeleton with an action clip now and then: wait a drawn interval
// (scaled), play the action once and wait its length, go back to the idle clip looping,
// wait a frame; for ever. The window cleaner's kid plays the same way.
Engine::Routine IdleWithActions(Engine::Handle<Engine::SkeletonAnimation> skeleton, std::string idle,
                                std::string action, RandomizedFloat* intervals);

// The pilot's skeletal animation, on the object of its skeleton.
class PilotAnimations : public Engine::RoutineHost {
    ENGINE_COMPONENT_NAMED(PilotAnimations, "Game.Pilot.PilotAnimations")
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void Start() override;

    // Sets the clip on track 0; null without a skeleton.
    std::shared_ptr<Engine::TrackEntry> PlayAnimation(const std::string& name, bool loop);

    std::string idleAnimation = "aviator_idle1";
    std::string actionAnimation = "aviator_idle2";
    RandomizedFloat actionIntervals{.min = 3, .max = 6};
    Engine::Handle<Engine::SkeletonAnimation> state;
};

}  // namespace Game::Pilot
