// Rolling the filled pits and painting the road's line: the child drags the roller over each
// pit in turn (the direction alternating, the first from left to right) and then the line
// painter from the left to the right end of the road, while a cover that travels with the
// painter uncovers the markings. Idle timers replay finger demonstrations of the drag.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "game/minigames/roadrepair/pits.h"
#include "game/minigames/roadrepair/vehicles.h"
#include "game/toolkit/pointer_input.h"
#include "game/toolkit/sound_components.h"
#include "game/toolkit/timers.h"
#include "game/tutorials/finger.h"

namespace Game::RoadRepair {

class RollPitsTutorial : public Engine::Component {
    ENGINE_COMPONENT_NAMED(RollPitsTutorial, "Game.RoadRepair.RollPitsTutorial")
public:
    void VisitFields(Engine::FieldVisitor& visitor) override;
    // A beep and a finger dragging from the roller towards the far point of its run.
    void Play(bool fromLeftToRight);
    void Stop();

    float fingerMoveTime = 1.5f;
    Engine::Vector3 fingerOffset;
    Engine::Handle<Engine::Transform> roller;
    Engine::Handle<Engine::Transform> leftPoint;
    Engine::Handle<Engine::Transform> rightPoint;
    Engine::Handle<SoundBase> beepSound;
    std::unique_ptr<Kormo_Tutorials::FingerTutorial> tutorial;
};

class RollPits : public Engine::Component {
    ENGINE_COMPONENT_NAMED(RollPits, "Game.RoadRepair.RollPits")
public:
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void OnDestroy() override { StopListening(); }

    void Run(const std::vector<Engine::Handle<Pit>>& pits, std::function<void()> completeCallback);

    Engine::Handle<Roller> roller;
    Engine::Handle<PointerDragHandler> dragger;
    Engine::Handle<Engine::Transform> leftOrigin;
    Engine::Handle<Engine::Transform> rightOrigin;
    Engine::Handle<Components::Timer> idleTimer;
    Engine::Handle<RollPitsTutorial> tutorial;
    bool fromLeftToRight = true;

    Engine::Handle<Pit> current;
    Engine::Vector3 dragOffset;
    std::function<void()> onComplete;
    std::size_t index = 0;
    std::vector<Engine::Handle<Pit>> pits;

private:
    void Enter();
    void Arrived();
    void Rolled();
    void DrivenOut();
    void Finish();
    void PlayTutorial();
    void StopListening();
    void DragBegin(PointerDragHandler& sender, Engine::Vector3 pointer);
    void Drag(PointerDragHandler& sender, Engine::Vector3 pointer);
    void DragEnd(PointerDragHandler& sender, Engine::Vector3 pointer);
};

class DrawLinesTutorial : public Engine::Component {
    ENGINE_COMPONENT_NAMED(DrawLinesTutorial, "Game.RoadRepair.DrawLinesTutorial")
public:
    void VisitFields(Engine::FieldVisitor& visitor) override;
    // A beep and a finger dragging from the painter to rightPoint.
    void Play();
    void Stop();

    float fingerMoveTime = 2;
    Engine::Vector3 fingerOffset;
    Engine::Handle<Engine::Transform> drawer;
    Engine::Handle<Engine::Transform> rightPoint;
    Engine::Handle<SoundBase> beepSound;
    std::unique_ptr<Kormo_Tutorials::FingerTutorial> tutorial;
};

class DrawLines : public Engine::Component {
    ENGINE_COMPONENT_NAMED(DrawLines, "Game.RoadRepair.DrawLines")
public:
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void OnDestroy() override { StopListening(); }

    void Run(std::function<void()> completeCallback);

    Engine::Handle<RoadLinePainter> painter;
    Engine::Handle<PointerDragHandler> dragger;
    Engine::Handle<Engine::Transform> lineMaskConnector;
    Engine::Handle<Engine::Transform> linesMaskTransform;
    Engine::Handle<Engine::Transform> leftOrigin;
    Engine::Handle<Engine::Transform> rightOrigin;
    Engine::Handle<Components::Timer> idleTimer;
    Engine::Handle<DrawLinesTutorial> tutorial;

    Engine::Vector3 dragOffset;
    std::function<void()> onComplete;

private:
    void Arrived();
    void DrivenOut();
    void PlayTutorial();
    void StopListening();
    void DragBegin(PointerDragHandler& sender, Engine::Vector3 pointer);
    void Drag(PointerDragHandler& sender, Engine::Vector3 pointer);
    void DragEnd(PointerDragHandler& sender, Engine::Vector3 pointer);
};

}  // namespace Game::RoadRepair
