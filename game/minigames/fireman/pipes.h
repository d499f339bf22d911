// The broken-pipes puzzle: mid-spray the pipes break, the view moves to a pipe board, and the
// child turns each broken pipe (a quarter turn a tap) back into line; then the view returns
// and the spraying of the chosen window goes on.
#pragma once

#include <array>
#include <functional>
#include <vector>

#include "engine/core/delegate.h"
#include "engine/render/virtual_camera.h"
#include "engine/tween/tween.h"
#include "game/minigames/fireman/stages.h"
#include "game/toolkit/camera_switcher.h"
#include "game/toolkit/rotators.h"
#include "game/toolkit/tween_presets.h"

namespace Game::Fireman {

// The open sides of a pipe, as bit flags: a corner is one of Up, Right, Down, Left (its
// orientation), a straight pipe UpDown or Sides.
enum class Direction { Up = 1, Down = 2, UpDown = 3, Left = 4, Right = 8, Sides = 12 };
extern const std::array<Engine::EnumValue, 6> kDirectionValues;

// A quarter turn: Up, Right, Down, Left round again; UpDown and Sides swap; any other value
// stays.
Direction Turned(Direction direction);

class Pipe : public Engine::Component {
    ENGINE_COMPONENT_NAMED(Pipe, "Game.Fireman.Pipe")
    void VisitFields(Engine::FieldVisitor& visitor) override;
    // Every pipe starts solved.
    void Awake() override;
    void OnDestroy() override;

    static constexpr float ROTATION_ANGLE = 90;

    // Out of place: a straight pipe a quarter turn, a corner 1, 2 or 3 at random, so a broken
    // pipe never shows its target direction.
    void Broke();
    // A quarter turn of the picture and of the direction.
    void SwitchDirection();
    void ListenClickEvent();
    void DontListenClickEvent();
    void Punch();
    void Activate();
    // Quarter turns until the direction is `to` (at most three).
    void ChangeDirection(Direction to);
    // Reports the pipe fixed when it shows its target direction.
    void CheckDirection();
    virtual void Rotate();
    bool IsFixed() const { return direction == targetDirection; }

    Engine::Handle<Rotator> rotator;
    Engine::Handle<PointerClickHandler> handler;
    Engine::Handle<DOPunch> punch;
    Direction targetDirection = Direction::UpDown;
    Direction direction = Direction::UpDown;
    Engine::Event<void(Pipe&)> OnFixed;
    Engine::Event<void(Pipe&)> onClick;

private:
    void OnClick();
};

class PipesQuest : public Engine::Component {
    ENGINE_COMPONENT_NAMED(PipesQuest, "Game.Fireman.PipesQuest")
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void OnDestroy() override;

    static constexpr float HIDE_DELAY = 2.0f;
    static constexpr float BROKE_PIPES_DELAY = 2.0f;

    // Shows the board, draws the pipes to break and breaks them BROKE_PIPES_DELAY seconds
    // (real time) later; completeCallback once every one is fixed. A board that draws no pipe
    // to break is logged and completes right after the delay.
    void Run(std::function<void()> completeCallback);
    void Show();
    void Hide();
    void DisableTip();

    int minBrokenPipes = 1;
    int maxBrokenPipes = 3;
    std::vector<Engine::Handle<Pipe>> pipes;
    Engine::Handle<Tutorials::TapTipComponent> tip;
    // The spoken prompt as the pipes break (optional).
    Engine::Handle<SoundBase> voice;

    std::function<void()> onComplete;
    std::vector<Engine::Handle<Pipe>> brokenPipes;
    Engine::Handle<Pipe> tipTarget;

private:
    void BreakPipes();
    void ArmTip();
    void PipeClicked(Pipe& pipe);
    void PipeFixed(Pipe& pipe);
    void Leave(Pipe& pipe);
    void Complete();
    Engine::TweenHandle breaking_;
};

class BrokenPipesStage : public FiremanStage {
    ENGINE_COMPONENT_NAMED(BrokenPipesStage, "Game.Fireman.BrokenPipesStage")
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void Run() override;
    SelectRoom* Selector() const override { return selector.Get(); }

    static constexpr float DELAY_AFTER_QUEST = 1.0f;

    float brokeDealy = 1.5f;
    float cameraSwitchDelay = 0.5f;
    Engine::Handle<SelectRoom> selector;
    Engine::Handle<Extinguishing> extinguishing;
    Engine::Handle<Hose> hose;
    Engine::Handle<CameraSwitcher> switcher;
    Engine::Handle<Engine::VirtualCamera> defaultCamera;
    Engine::Handle<Engine::VirtualCamera> pipesCamera;
    // Kept in scene data, not read.
    Engine::Handle<Hydrant> hydrant;
    std::vector<Engine::Handle<PipesQuest>> awaibleQuests;

    Engine::Handle<PipesQuest> quest;

private:
    void BreakPipes();
    void QuestCompleted();
    void Resume();
    void SwitchTo(const Engine::Handle<Engine::VirtualCamera>& camera);
    // The room is out: a break still pending would break the pipes in the next stage.
    void Finish();
    Engine::TweenHandle breaking_;
};

}  // namespace Game::Fireman
