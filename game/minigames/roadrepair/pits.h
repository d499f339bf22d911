// The pits of the street and the stages that repair them one after another: the child picks
// a pit (a finger shows one of them), the repairman walks there and drills it tap by tap,
// and the pit is filled; after the last pit he walks back while the rolling begins.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/anim/particles.h"
#include "engine/core/delegate.h"
#include "engine/render/sprite_renderer.h"
#include "engine/routine/routine.h"
#include "engine/tween/tween.h"
#include "game/minigames/roadrepair/repairman.h"
#include "game/shell/progress_indicator.h"
#include "game/toolkit/pointer_input.h"
#include "game/toolkit/sound_components.h"
#include "game/tutorials/tips.h"

namespace Game::RoadRepair {

class FillPit;

class Pit : public Engine::Component {
    ENGINE_COMPONENT_NAMED(Pit, "Game.RoadRepair.Pit")
public:
    void VisitFields(Engine::FieldVisitor& visitor) override;
    // Shows one of the cracks, drawn uniformly.
    void Awake() override;
    // While enabled, the taps of the click handler are raised as OnClick.
    void OnEnable() override;
    void OnDisable() override;

    // Deactivates the pit's object.
    void Hide();
    // Steam, a fade-out over hideTimeWhenComplete (scaled time), then the object goes.
    void Complete();
    void UpdateSprite(const std::string& sprite);
    Engine::Vector3 Position() const { return transform()->position(); }

    std::vector<std::string> cracks;
    float hideTimeWhenComplete = 1;
    Engine::Handle<Engine::ParticleSystem> steamParticles;
    Engine::Handle<Engine::SpriteRenderer> pitRenderer;
    Engine::Handle<Game::PointerClickHandler> clickHandler;
    Engine::Handle<Engine::Transform> PlayerPosition;
    Engine::Event<void(Pit&)> OnClick;

private:
    void Clicked();
};

// Waits for the child to pick one of the pits still to repair.
class SelectPit : public Engine::Component {
    ENGINE_COMPONENT_NAMED(SelectPit, "Game.RoadRepair.SelectPit")
public:
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void OnDestroy() override;

    // The tip taps one pit drawn uniformly; a tap on any of them reports it.
    void Run(const std::vector<Engine::Handle<Pit>>& avaiblePits, std::function<void(Pit*)> callback);
    void StopTip();

    Engine::Handle<Tutorials::TapTipComponent> tip;
    std::vector<Engine::Handle<Pit>> pits;
    std::function<void(Pit*)> onSelected;

private:
    void Selected(Pit& pit);
    void StopListening();
};

// Waits for a tap on one pit, the tip tapping it after its idle time.
class TapOnPit : public Engine::Component {
    ENGINE_COMPONENT_NAMED(TapOnPit, "Game.RoadRepair.TapOnPit")
public:
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void OnDestroy() override { Stop(); }

    void Run(Pit* pit);
    // Stops the tip and no longer listens to the pit.
    void Stop();

    Engine::Handle<Tutorials::TapTipComponent> tip;
    Engine::Handle<Pit> target;
    Engine::Event<void()> OnTap;

private:
    void Tapped(Pit& pit);
};

// Drills one pit: one tap per stage sprite, each followed by oneTapWorkTime seconds of work
// (scaled time) during which taps are not listened to.
class ClearPit : public Engine::RoutineHost {
    ENGINE_COMPONENT_NAMED(ClearPit, "Game.RoadRepair.ClearPit")
public:
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void OnDestroy() override;

    void Run(Pit* pit, std::function<void()> completeCallback);
    // Calls the completion callback (scene data may bind it).
    void Complete();

    float oneTapWorkTime = 1;
    std::vector<std::string> pitStages;
    Engine::Handle<Repairman> player;
    Engine::Handle<TapOnPit> tapStage;
    Engine::Handle<Engine::ParticleSystem> particles;
    Engine::Handle<SoundBase> drillSound;

    std::size_t stages = 0;
    Engine::Handle<Pit> target;
    float timer = 0;
    std::function<void()> onComplete;

private:
    void WaitForTap();
    void Tapped();
    Engine::Routine Work();
};

// Repairs the pits in the order the child picks them; the progress panel, when there is
// one, ticks a pit once it is filled.
class FixPits : public Engine::Component {
    ENGINE_COMPONENT_NAMED(FixPits, "Game.RoadRepair.FixPits")
public:
    void VisitFields(Engine::FieldVisitor& visitor) override;

    void Run(const std::vector<Engine::Handle<Pit>>& pits, std::function<void()> completeCallback);

    Engine::Handle<Repairman> repairman;
    Engine::Handle<SelectPit> selectPitStage;
    Engine::Handle<ClearPit> clearPitStage;
    Engine::Handle<FillPit> fillPitStage;
    Engine::Handle<ProgressIndicator> progress;

    std::vector<Engine::Handle<Pit>> pits;
    Engine::Handle<Pit> current;
    std::function<void()> onComplete;

private:
    void Select();
    void Selected(Pit* pit);
    void Fill();
    void EndLoop();
    int filled_ = 0;
};

}  // namespace Game::RoadRepair
