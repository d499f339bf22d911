// The list behind cleaner_types.h.
#include "game/minigames/windowcleaner/cleaner_types.h"

#include "engine/core/typeregistry.h"
#include "game/minigames/windowcleaner/building.h"
#include "game/minigames/windowcleaner/cleaner_controller.h"
#include "game/minigames/windowcleaner/washing.h"

namespace Game::Cleaner {

// Enters the minigame's component types in the registry, together with the methods that scene data
// can call by name. Each type is registered ahead of its own operations, and each operation ties a
// text name to a member function. The names are part of the data's contract: renaming a method in
// C++ changes nothing for the scene, while changing the string cuts off the bindings that use it.
// The washing instruments share one generic block, and their special operations follow it.
void RegisterCleanerTypes() {
    using Engine::TypeRegistry;
    TypeRegistry::Register<CleanerSceneController>();
    // The scene's start binding calls this one to open the game; Awake has prepared the quest by
    // then.
    TypeRegistry::RegisterOperation<CleanerSceneController>("Run", &CleanerSceneController::Run);
    // The name and the method differ on purpose: a binding hands over the window's game object, so
    // the variant that looks up the Window component on it is registered under the shorter name.
    TypeRegistry::RegisterOperation<CleanerSceneController>("OnWindowClicked",
                                                            &CleanerSceneController::OnWindowClickedObject);
    TypeRegistry::RegisterOperation<CleanerSceneController>("EndGame", &CleanerSceneController::EndGame);
    TypeRegistry::RegisterOperation<CleanerSceneController>("Mistake", &CleanerSceneController::Mistake);
    TypeRegistry::RegisterOperation<CleanerSceneController>("ResetCamera",
                                                            &CleanerSceneController::ResetCamera);
    TypeRegistry::RegisterOperation<CleanerSceneController>("DeactivateWindowTip",
                                                            &CleanerSceneController::DeactivateWindowTip);
    TypeRegistry::RegisterOperation<CleanerSceneController>("ShowMiniGameSlider",
                                                            &CleanerSceneController::ShowMiniGameSlider);
    TypeRegistry::RegisterOperation<CleanerSceneController>("HideMiniGameSlider",
                                                            &CleanerSceneController::HideMiniGameSlider);
    // Unlike its neighbours this one takes an int, the slider's new value, which comes from the
    // caller of the operation.
    TypeRegistry::RegisterOperation<CleanerSceneController>("UpdateMiniGameSlider",
                                                            &CleanerSceneController::UpdateMiniGameSlider);

    TypeRegistry::Register<Window>();
    TypeRegistry::RegisterOperation<Window>("Activate", &Window::Activate);
    TypeRegistry::RegisterOperation<Window>("Deactivate", &Window::Deactivate);
    TypeRegistry::RegisterOperation<Window>("Blink", &Window::Blink);
    TypeRegistry::Register<CraneController>();
    // Only the two steps without arguments can be bound; MoveTo needs a position and is called
    // from code by the controller.
    TypeRegistry::RegisterOperation<CraneController>("StartMove", &CraneController::StartMove);
    TypeRegistry::RegisterOperation<CraneController>("EndMove", &CraneController::EndMove);
    TypeRegistry::Register<CameraController>();
    // Zooming in needs a point and stays with the controller, so a binding can only send the
    // camera back to the whole building.
    TypeRegistry::RegisterOperation<CameraController>("ResetFocus", &CameraController::ResetFocus);
    TypeRegistry::Register<Showable>();
    TypeRegistry::RegisterOperation<Showable>("Show", &Showable::Show);
    TypeRegistry::RegisterOperation<Showable>("Hide", &Showable::Hide);
    // The next two types have no operations because they work by themselves, one from Awake and
    // the other from Start, but they must still be registered for the scene to create them.
    TypeRegistry::Register<SpriteRandomizer>();
    TypeRegistry::Register<CleanerAnimationController>();

    // The dirt's own operations are bindable, but its list of bubbles is reached from code alone.
    TypeRegistry::Register<Dirt>();
    TypeRegistry::RegisterOperation<Dirt>("Activate", &Dirt::Activate);
    TypeRegistry::RegisterOperation<Dirt>("Deactivate", &Dirt::Deactivate);
    TypeRegistry::RegisterOperation<Dirt>("Show", &Dirt::Show);
    TypeRegistry::RegisterOperation<Dirt>("Hide", &Dirt::Hide);
    TypeRegistry::RegisterOperation<Dirt>("Clear", &Dirt::Clear);
    TypeRegistry::Register<BubbleWash>();
    // The soap and water looks can be switched one by one here; a change of the bubble's state
    // goes through UpdateState, which is not bindable.
    TypeRegistry::RegisterOperation<BubbleWash>("Clear", &BubbleWash::Clear);
    TypeRegistry::RegisterOperation<BubbleWash>("ShowSoap", &BubbleWash::ShowSoap);
    TypeRegistry::RegisterOperation<BubbleWash>("HideSoap", &BubbleWash::HideSoap);
    TypeRegistry::RegisterOperation<BubbleWash>("ShowWater", &BubbleWash::ShowWater);
    TypeRegistry::RegisterOperation<BubbleWash>("HideWater", &BubbleWash::HideWater);

    TypeRegistry::Register<WashingStage>();
    TypeRegistry::RegisterOperation<WashingStage>("Run", &WashingStage::Run);
    TypeRegistry::RegisterOperation<WashingStage>("Complete", &WashingStage::Complete);
    TypeRegistry::RegisterOperation<WashingStage>("StartTutorial", &WashingStage::StartTutorial);
    TypeRegistry::RegisterOperation<WashingStage>("StopTutorial", &WashingStage::StopTutorial);
    // Registered by name only, with no operation for a binding to call.
    TypeRegistry::Register<Washing>();

    // The instruments' operations are registered on each kind (the base has no type name);
    // a kind finds its own first.
    const auto instrument = []<class T>() {
        TypeRegistry::Register<T>();
        TypeRegistry::RegisterOperation<T>("Show", &T::Show);
        TypeRegistry::RegisterOperation<T>("Hide", &T::Hide);
        TypeRegistry::RegisterOperation<T>("ResetPosition", &T::ResetPosition);
        TypeRegistry::RegisterOperation<T>("ActivateTrigger", &T::ActivateTrigger);
        TypeRegistry::RegisterOperation<T>("DeactivateTrigger", &T::DeactivateTrigger);
        // This operation takes the touched object, so its argument type is spelled out. The cast
        // fixes which signature is meant and turns a member inherited from the base into a member
        // pointer of the concrete kind.
        TypeRegistry::RegisterOperation<T, Engine::GameObject*>(
            "OnBubbleEnterTrigger", static_cast<void (T::*)(Engine::GameObject*)>(&T::OnBubbleEnterTrigger));
        TypeRegistry::RegisterOperation<T>("TouchReaction", &T::TouchReaction);
    };
    // The lambda has no parameter from which the type could be deduced, so its call operator is
    // named with the type in brackets. A new instrument kind needs its own line here to get the
    // shared operations.
    instrument.operator()<Sponge>();
    instrument.operator()<Pistol>();
    instrument.operator()<Clean>();
    // Extras of single kinds come after the shared block has registered the type. PlayParticle
    // appears for two kinds without a clash, since each entry belongs to its own type.
    TypeRegistry::RegisterOperation<Pistol>("PlaySound", &Pistol::PlaySound);
    TypeRegistry::RegisterOperation<Pistol>("PlayParticle", &Pistol::PlayParticle);
    TypeRegistry::RegisterOperation<Pistol>("StopSound", &Pistol::StopSound);
    TypeRegistry::RegisterOperation<Pistol>("StopParticles", &Pistol::StopParticles);
    TypeRegistry::RegisterOperation<Clean>("PlayParticle", &Clean::PlayParticle);
    TypeRegistry::Register<CleanAnimController>();
    TypeRegistry::RegisterOperation<CleanAnimController>("Active", &CleanAnimController::Active);
    TypeRegistry::RegisterOperation<CleanAnimController>("Idle", &CleanAnimController::Idle);
}

}  // namespace Game::Cleaner
