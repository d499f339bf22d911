// A fixed chain of stages on one scene object: the controller runs the stages one after
// another in their order on the object; each runs until it calls Complete, which starts the
// next; after the last the controller switches to its scene with its fade.
#pragma once

#include <string>
#include <vector>

#include "engine/core/object.h"

namespace Game::Taxi {

class StageBase;

class SceneController : public Engine::Component {
public:
    ENGINE_COMPONENT(SceneController)
    void VisitFields(Engine::FieldVisitor& visitor) override;
    // Collects the stage components of this object, in their order on it.
    void Awake() override;
    // Runs the first stage.
    void Start() override;

    // Runs the next stage, or End after the last.
    virtual void Next();
    // Switches to sceneToLoad with fadeDuration.
    virtual void End();
    void EnterTo(StageBase* target);

    // The name of the scene loaded after the last stage.
    std::string sceneToLoad;
    float fadeDuration = 1;
    std::vector<Engine::Handle<StageBase>> stages;

protected:
    // The index in `stages` of the stage last started; -1 before the first.
    int enumerator = -1;
};

// A stage of the chain; only stages on the controller's own object take part.
class StageBase : public Engine::Component {
public:
    // Without a controller the stage waits disabled.
    void Awake() override;

    // Stores the controller and enables the stage; derived stages begin their work here.
    virtual void Run(SceneController* controller);
    // Disables the stage and lets the controller run the next one. Twice advances twice.
    void Complete();
    void Enable() { SetEnabled(true); }
    void Disable() { SetEnabled(false); }
    bool IsValid() const { return static_cast<bool>(controller); }

protected:
    Engine::Handle<SceneController> controller;
};

}  // namespace Game::Taxi

namespace Game::SchoolRoom {

// The school room's stage: run, it stays enabled and never completes.
class SchoolStage : public Taxi::StageBase {
public:
    ENGINE_COMPONENT(SchoolStage)
};

}  // namespace Game::SchoolRoom
