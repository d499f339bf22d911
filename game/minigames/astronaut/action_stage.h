// The playing core of one heap: the drone leaves the cart, the child taps rocks and the
// drone's laser breaks them, a tap on a wrong artifact only sounds, a tap on the task's
// artifact (once its rock is broken) sends the drone to pick it up, which completes the
// task; the drone then goes back into the cart and the stage ends. After a while without a
// tap the finger shows where to tap.
//
// Taps are heard only while the stage listens: not before the drone is out, not for
// actionDelay after a rock tap or a wrong artifact, not during the pick-up and not once the
// task is complete. A block that ends after the stage stopped listening for good does not
// start listening again.
#pragma once

#include <utility>
#include <vector>

#include "game/minigames/astronaut/actors.h"
#include "game/minigames/astronaut/field.h"
#include "game/minigames/astronaut/stage_base.h"
#include "game/tutorials/tips.h"

namespace Game::Astronaut {

class ActionStage : public AstronautStageBase {
    ENGINE_COMPONENT_NAMED(ActionStage, "Game.Astronaut.ActionStage")
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void OnDestroy() override;

    void Run(Action onComplete) override;
    // The finger's point: the target once uncovered, else an unbroken rock; plus fingerOffset.
    Engine::Vector3 FingerTarget() const;
    bool IsListening() const { return listening_; }

    Engine::Handle<AstronautSceneController> Controller;
    float actionDelay = 0.2f;
    Engine::Handle<TapTutorial> tutorial;
    Engine::Vector3 fingerOffset;
    Engine::Handle<UFOController> ufo;
    Engine::Handle<SoundBase> nonTargetSound;
    Engine::Handle<SoundBase> mistakeSound;

    Engine::Handle<Heap> heap;
    Engine::Handle<Artifact> target;

private:
    void Listen();
    void StopListening();
    // Stops listening and the finger, and listens again after `seconds` of real time.
    void Block(float seconds);
    void RockClicked(Rock& rock);
    void ArtifactClicked(Artifact& artifact);
    void RockDestroyed(Engine::Handle<Rock> rock);
    void PreComplete();
    void StopWatchingRocks();

    bool listening_ = false;
    // Raised by every block and by the end of a run, so that a block's late end that belongs
    // to an older state does not start listening again.
    unsigned blockGeneration_ = 0;
    bool running_ = false;
    std::vector<std::pair<Engine::Handle<Rock>, Engine::Action>> watched_;
};

}  // namespace Game::Astronaut
