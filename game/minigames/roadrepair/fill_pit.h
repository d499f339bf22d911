// Filling a drilled pit: the excavator drives up, the screen switches under a fade to the
// shovel game, where the child carries asphalt from the heap to the pit one shovelful per
// stage sprite (a finger shows the way after a while without a drag), and back under a fade
// while the excavator leaves.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/particles.h"
#include "engine/core/delegate.h"
#include "engine/physics/physics2d.h"
#include "engine/render/sprite_renderer.h"
#include "engine/routine/routine.h"
#include "engine/tween/tween.h"
#include "game/minigames/roadrepair/pits.h"
#include "game/minigames/roadrepair/vehicles.h"
#include "game/toolkit/pointer_input.h"
#include "game/toolkit/sound_components.h"
#include "game/toolkit/timers.h"
#include "game/toolkit/tween_presets.h"
#include "game/tutorials/finger.h"

namespace Game::RoadRepair {

class Shovel : public Engine::Component, public Engine::ITriggerHandler2D {
    ENGINE_COMPONENT_NAMED(Shovel, "Game.RoadRepair.Shovel")
public:
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void OnDestroy() override { StopListening(); }
    // Listens to the dragger.
    void Activate();
    // Sends the shovel home and stops listening.
    void Deactivate();
    // Full at the heap, empty again (a drop) at the pit.
    void OnTriggerEnter2D(Engine::Collider2D& other) override;
    void OnTriggerExit2D(Engine::Collider2D&) override {}
    // Back to defaultPosition over returnTime (a running return completes first).
    void SendHome();

    Engine::Event<void()> OnDropAsphalt;
    Engine::Event<void()> OnDragBegin;
    Engine::Event<void()> OnDragEnd;

    Engine::Handle<PointerDragHandler> dragger;
    Engine::Handle<Engine::Rigidbody2D> rb;
    Engine::Handle<Engine::GameObject> heapCollider;
    Engine::Handle<Engine::GameObject> pitCollider;
    float returnTime = 0.3f;
    Engine::Handle<Engine::Transform> defaultPosition;
    Engine::Ease::Type returnEase = Engine::Ease::OutQuad;
    Engine::Handle<Engine::Transform> onShovelAsphalt;
    float showAsphaltTime = 0.2f;
    Engine::Ease::Type showAsphaltEase = Engine::Ease::OutBack;
    Engine::Handle<SoundBase> pickupSound;
    Engine::Handle<SoundBase> dropSound;

    bool isFull = false;
    Engine::Vector3 dragOffset;
    Engine::TweenHandle returnTween;
    Engine::TweenHandle showAsphaltTween;

private:
    void StopListening();
    void DragBegin(PointerDragHandler& sender, Engine::Vector3 pointer);
    void Drag(PointerDragHandler& sender, Engine::Vector3 pointer);
    void DragEnd(PointerDragHandler& sender, Engine::Vector3 pointer);
};

// The demonstration of the shovel game: a look-alike shovel follows a finger from the heap
// to the pit for every shovelful still missing, then the pit shows again what the child did.
class FillMinigameTutorial : public Engine::RoutineHost {
    ENGINE_COMPONENT_NAMED(FillMinigameTutorial, "Game.RoadRepair.FillMinigameTutorial")
public:
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void OnDestroy() override;

    void Run(std::function<void()> completeCallback, int completedStages);

    float tutorialLoopTime = 2;
    Engine::Handle<Shovel> originalShovel;
    Engine::Handle<Shovel> fakeShovel;
    Engine::Handle<Engine::ParticleSystem> dustParticles;
    Engine::Handle<Engine::SpriteRenderer> asphaltRenderer;
    std::vector<std::string> asphaltStages;
    Engine::Handle<DOPunch> punch;
    std::vector<Engine::Handle<Engine::Transform>> path;

    std::size_t stages = 0;
    Engine::Handle<Engine::Transform> finger;
    Engine::Coroutine playing;
    int loops = 0;
    std::function<void()> onComplete;

private:
    void Drop();
    void Finish();
    Engine::Routine Play();
    std::unique_ptr<Kormo_Tutorials::FingerTutorial> tutorial_;
    int completed_ = 0;
};

class FillMinigame : public Engine::Component {
    ENGINE_COMPONENT_NAMED(FillMinigame, "Game.RoadRepair.FillMinigame")
public:
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void OnDestroy() override { StopListening(); }

    void Run();
    // Activates the game's object.
    void Show();
    // Deactivates it and clears the asphalt in the pit.
    void Hide();

    Engine::Handle<Shovel> shovel;
    Engine::Handle<Engine::ParticleSystem> dustParticles;
    Engine::Handle<Engine::SpriteRenderer> asphaltRenderer;
    std::vector<std::string> asphaltStages;
    Engine::Handle<FillMinigameTutorial> tutorial;
    Engine::Handle<Components::Timer> idleTimer;

    std::size_t stages = 0;
    int completedStages = 0;
    Engine::Event<void()> OnComplete;

private:
    void StopListening();
    void StartTimer();
    void StopTimer();
    void Fill();
    void PlayTutorial();
};

class FillPit : public Engine::Component {
    ENGINE_COMPONENT_NAMED(FillPit, "Game.RoadRepair.FillPit")
public:
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void OnDestroy() override;

    void Run(Pit* pit, std::function<void()> completeCallback);
    // Calls the completion callback (scene data may bind it).
    void Complete();

    Engine::Handle<Excavator> excavator;
    float onPitOffsetX = 1;
    float hideScreenDelay = 1;
    Engine::Handle<Engine::Transform> leftOrigin;
    float fadeTimeForSwitchEnvironment = 1;
    std::string filledPitSprite;
    Engine::Handle<FillMinigame> minigame;

    Engine::Handle<Pit> target;
    std::function<void()> onComplete;

private:
    Engine::Vector3 Origin() const;
    void Arrived();
    void MinigameDone();
    // After hideScreenDelay (real time): to dark over half the switch time, `dark`, back to
    // clear over the other half, then `visible`; dropped once this component is gone.
    void Switch(std::function<void()> dark, std::function<void()> visible);
};

}  // namespace Game::RoadRepair
