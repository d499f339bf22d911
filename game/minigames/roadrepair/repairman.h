// The repairman: the player's kid in the road-repair skin, who walks to a pit, takes out his
// drill, drills and puts the drill away, and raises his hands at the end. His clips are named
// in scene data; the drill is a scene object that the show and hide components switch on and
// off and sort in front of or behind him, each step on real time.
#pragma once

#include <functional>
#include <string>

#include "engine/anim/skeleton.h"
#include "engine/core/object.h"
#include "engine/render/sprite_renderer.h"
#include "engine/tween/tween.h"
#include "game/toolkit/movers.h"

namespace Game::RoadRepair {

class RepairmanAnimationController : public Engine::Component {
    ENGINE_COMPONENT_NAMED(RepairmanAnimationController, "Game.RoadRepair.RepairmanAnimationController")
public:
    void VisitFields(Engine::FieldVisitor& visitor) override;

    // Sets `name` on track 0 of the skeleton; nothing without a skeleton.
    void PlayAnimation(const std::string& name, bool loop);
    void Move() { PlayAnimation(moveAnimation, true); }
    void Idle() { PlayAnimation(idleAnimation, true); }
    void IdleWithDrill() { PlayAnimation(idleWithDrillAnimation, true); }
    void Drill() { PlayAnimation(drillAnimation, true); }
    void HandsUp() { PlayAnimation(handsUpAnimation, true); }
    void ShowDrill() { PlayAnimation(showDrillAnimation, false); }
    void HideDrill() { PlayAnimation(hideDrillAnimation, false); }

    Engine::Handle<Engine::SkeletonAnimation> skeleton;
    std::string idleAnimation;
    std::string idleWithDrillAnimation;
    std::string moveAnimation;
    std::string showDrillAnimation;
    std::string hideDrillAnimation;
    std::string drillAnimation;
    std::string handsUpAnimation;
};

// Switches the drill on and sorts it in front, then reports; three independent delays on
// real time, dropped when this object is destroyed.
class ShowDrill : public Engine::Component {
    ENGINE_COMPONENT_NAMED(ShowDrill, "Game.RoadRepair.ShowDrill")
public:
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void Show(std::function<void()> onComplete);

    Engine::Handle<Engine::GameObject> drillObject;
    Engine::Handle<Engine::SortingGroup> drillSortingGroup;
    float showTime = 0;
    int visibleOrder = 0;
    float enableDrillDelay = 0;
    float changeSortingOrderDelay = 0;
};

class HideDrill : public Engine::Component {
    ENGINE_COMPONENT_NAMED(HideDrill, "Game.RoadRepair.HideDrill")
public:
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void Hide(std::function<void()> onComplete);

    Engine::Handle<Engine::GameObject> drillObject;
    Engine::Handle<Engine::SortingGroup> drillSortingGroup;
    float hideTime = 0;
    int hidenOrder = 0;
    float disableDrillDelay = 0;
    float changeSortingOrderDelay = 0;
};

class Repairman : public Engine::Component {
    ENGINE_COMPONENT_NAMED(Repairman, "Game.RoadRepair.Repairman")
public:
    void VisitFields(Engine::FieldVisitor& visitor) override;

    // Walks to `to`'s world position at moveSpeed and idles there. Walking to the right he
    // turns about first and back on arrival. Callbacks the caller adds run after those.
    Move MoveTo(Engine::Transform* to);
    // Back to defaultPosition.
    void MoveOut();
    void Idle();
    void Drill();
    void HandsUp();
    void ShowDrill(std::function<void()> onComplete);
    // `onComplete` may be empty.
    void HideDrill(std::function<void()> onComplete);
    // A half turn about his vertical axis over flipTime, relative to the turn he is heading
    // for, so that two turns in quick succession still end facing a whole way round.
    void Flip();

    Engine::Handle<Engine::Transform> defaultPosition;
    Engine::Handle<RepairmanAnimationController> animations;
    Engine::Handle<Game::RoadRepair::ShowDrill> showDrill;
    Engine::Handle<Game::RoadRepair::HideDrill> hideDrill;
    float flipTime = 0.2f;
    float moveSpeed = 3;
    bool withDrill = false;

private:
    float turn_ = 0;
    Engine::TweenHandle flip_;
};

}  // namespace Game::RoadRepair
