// The kinds of scene transition: the normal change, the change through an empty scene,
// the simulated change without a new scene (optionally showing an advertisement), the
// simulated change that asks the offers and shows an offer's scene on top, and the
// component that goes back to a scene on the back key. Each darkens the screen with the
// service fade, loads, and fades back. Main thread only.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/core/delegate.h"
#include "engine/core/scene.h"
#include "engine/core/typeregistry.h"
#include "engine/input/input.h"
#include "framework/scenes/scene_loader.h"

namespace Kormo::SceneManagement {

// What the kinds that replace the scene share: the target's asynchronous load, which a
// later permission to activate still reaches, and the steps that run it.
class TargetLoadTransition : public TransitionHandler {
public:
    using TransitionHandler::AllowSceneActivation;
    using TransitionHandler::TransitionHandler;
    // Also passes the permission to the running scene load.
    std::shared_ptr<TransitionHandler> AllowSceneActivation(bool allow) override;

protected:
    // Maps the load's own progress to the reported one (capped at 1 by the caller).
    using ProgressMapping = float (*)(float load_progress);
    // Whether `target` counts as the active scene.
    using ActiveCheck = bool (*)(std::string_view target);

    // To be yielded as a nested routine: the pending loadables (or a frame), the target's
    // load (the first scene's when the target cannot load or its content cannot be read;
    // FailToLoad when the first scene cannot either),
    // the rest of the animation time counted from this routine's first step, the
    // progress while loading, then 1, and Complete once the target is active and
    // activation is allowed.
    Engine::Routine LoadTarget(ProgressMapping to_progress, ActiveCheck is_active);

private:
    std::shared_ptr<Engine::AsyncOperation> operation;
};

// The normal scene change: fade to dark, screen obscured, offers, pending loadables,
// asynchronous load of the target (the first scene when the target cannot load), wait
// until active, complete.
class TransitionHandlerMain : public TargetLoadTransition {
public:
    using TargetLoadTransition::TargetLoadTransition;
    std::string_view TypeName() const override { return "TransitionHandlerMain"; }

protected:
    void PrepareTransition() override;
    Engine::Routine LoadAction() override;
};

// Through an empty scene "None": the old scene is unloaded before the offers are asked,
// so that an advertisement shows over nothing.
class TransitionViaEmpty : public TargetLoadTransition {
public:
    // Built with the settings' transition_duration.
    explicit TransitionViaEmpty(std::string target_scene);
    std::string_view TypeName() const override { return "TransitionViaEmpty"; }

protected:
    void PrepareTransition() override;
    Engine::Routine LoadAction() override;

private:
    Engine::Routine EmptySceneRoutine();

    std::string current_scene;
};

// The base of the transitions that change no scene: a black fade without loading
// elements, and `screen_changed` called after the fade back starts.
class InPlaceTransition : public TransitionHandler {
public:
    InPlaceTransition(std::string target_scene, float override_duration, Engine::Action on_screen_obscured);

protected:
    // To be yielded as a nested routine: the pending loadables when some are waiting, the
    // rest of the animation time counted from `start`, then the wait for the permission.
    Engine::Routine RunLoadablesAndWait(float start);

    Engine::Action screen_changed;
};

// No scene change: darkens the screen, optionally shows an advertisement, runs the
// pending loadables and calls `screen_changed` after the fade back starts.
class SimulationTransitionHandler : public InPlaceTransition {
public:
    // A negative duration takes the settings' transition_duration.
    SimulationTransitionHandler(Engine::Action on_screen_obscured, Engine::Action show_ads,
                                float override_duration);
    std::string_view TypeName() const override { return "SimulationTransitionHandler"; }

protected:
    void PrepareTransition() override;
    Engine::Routine LoadAction() override;

private:
    Engine::Action show_ads;
};

// No scene change, but the offers are asked as if leaving the scene `transition_name`;
// an offer's scene is loaded on top and shown until the offer completes.
class SimulationTransitionOffersHandler : public InPlaceTransition {
public:
    SimulationTransitionOffersHandler(std::string name, Engine::Action on_screen_obscured,
                                      float override_duration);
    std::string_view TypeName() const override { return "SimulationTransitionOffersHandler"; }
    // Darkens the screen again and goes on to unload the offer's scene.
    void CompleteOffer(ISceneOffer& offer) override;

protected:
    void PrepareTransition() override;
    Engine::Routine LoadAction() override;

private:
    Engine::Routine OfferSceneRoutine(std::shared_ptr<Engine::AsyncOperation> load);

    std::string transition_name;
};

// Goes back with the default fade on the back key while enabled, and when Action() is
// called (a button, for instance): to `sceneName` when set, otherwise to `target_scene`.
class SwitchBackToScene : public Engine::Component {
    ENGINE_COMPONENT(SwitchBackToScene)

public:
    std::string sceneName;
    // A value name of the game's scene list ("MainMenu"); the typed loader switches by
    // that name, so the name is what is kept. "None" (the default) goes nowhere.
    std::string target_scene = std::string(SceneLoaderBase::none_scene);

    void VisitFields(Engine::FieldVisitor& visitor) override;
    void OnEnable() override;
    void OnDisable() override;
    void Action();

private:
    void OnKey(Engine::KeyCode key);
};

}  // namespace Kormo::SceneManagement
