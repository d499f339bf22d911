// Registration of the toolkit's motion component types.
#include "game/toolkit/motion_types.h"

#include "engine/core/typeregistry.h"
#include "game/toolkit/camera_switcher.h"
#include "game/toolkit/game_path.h"
#include "game/toolkit/parallax.h"
#include "game/toolkit/procedural_spline.h"
#include "game/toolkit/rotators.h"
#include "game/toolkit/show_object.h"
#include "game/toolkit/stage_sequencer.h"
#include "game/toolkit/tween_presets.h"

namespace Game {

// Registers the toolkit's motion components with the engine's TypeRegistry and gives some of them
// named operations. Each operation pairs a string with a member function taking no arguments, so a
// name held as data can be turned into a call on a component. A type is registered before its own
// operations throughout, and a new one belongs in the same order. Types with no operation here,
// such as CameraSwitcher or Background, are registered by type alone.
void RegisterMotionTypes() {
    using Engine::TypeRegistry;
    TypeRegistry::Register<MoveTransform>();
    // The cast picks the overload that takes no arguments and returns void. The bare address of an
    // overloaded method names no single function, so template deduction could not settle on one.
    TypeRegistry::RegisterOperation<MoveTransform>(
        "Show", static_cast<void (MoveTransform::*)()>(&MoveTransform::Show));
    TypeRegistry::RegisterOperation<MoveTransform>(
        "Hide", static_cast<void (MoveTransform::*)()>(&MoveTransform::Hide));
    TypeRegistry::Register<ShowRectTransform>();
    TypeRegistry::RegisterOperation<ShowRectTransform>(
        "Show", static_cast<void (ShowRectTransform::*)()>(&ShowRectTransform::Show));
    TypeRegistry::RegisterOperation<ShowRectTransform>(
        "Hide", static_cast<void (ShowRectTransform::*)()>(&ShowRectTransform::Hide));
    TypeRegistry::Register<DOPunch>();
    TypeRegistry::RegisterOperation<DOPunch>("Scale", static_cast<void (DOPunch::*)()>(&DOPunch::Scale));
    TypeRegistry::RegisterOperation<DOPunch>("Rotation",
                                             static_cast<void (DOPunch::*)()>(&DOPunch::Rotation));
    TypeRegistry::RegisterOperation<DOPunch>("Position",
                                             static_cast<void (DOPunch::*)()>(&DOPunch::Position));
    TypeRegistry::Register<DOAchorPosition>();
    TypeRegistry::RegisterOperation<DOAchorPosition>(
        "Play", static_cast<void (DOAchorPosition::*)()>(&DOAchorPosition::Play));
    TypeRegistry::Register<ThinkingCloud>();
    TypeRegistry::RegisterOperation<ThinkingCloud>(
        "Show", static_cast<void (ThinkingCloud::*)()>(&ThinkingCloud::Show));
    // Passed without a cast, as are Change, Rotate, Skip and Next below; adding an overload to one
    // of these names may make the cast above necessary here too.
    TypeRegistry::RegisterOperation<ThinkingCloud>("Hide", &ThinkingCloud::Hide);
    TypeRegistry::Register<ButtonPulsationAnimation>();
    TypeRegistry::Register<SpriteColorChanger>();
    TypeRegistry::RegisterOperation<SpriteColorChanger>("Change", &SpriteColorChanger::Change);
    TypeRegistry::Register<SimpleRotator>();
    TypeRegistry::RegisterOperation<SimpleRotator>("Rotate", &SimpleRotator::Rotate);
    TypeRegistry::RegisterOperation<SimpleRotator>("Skip", &SimpleRotator::Skip);
    TypeRegistry::Register<RotateAround>();
    TypeRegistry::RegisterOperation<RotateAround>("Rotate", &RotateAround::Rotate);
    TypeRegistry::RegisterOperation<RotateAround>("Skip", &RotateAround::Skip);
    TypeRegistry::Register<CameraSwitcher>();
    // Path declares itself through ENGINE_COMPONENT_NAMED as "Game.Path", unlike ProceduralSpline
    // and Background below, which use the plain macro.
    TypeRegistry::Register<Path>();
    TypeRegistry::Register<SplinePoint>();
    TypeRegistry::Register<ProceduralSpline>();
    // Its ParalaxLayer elements are plain structs that Background's own VisitFields reaches
    // through "layers", so they need no registration.
    TypeRegistry::Register<Background>();
    TypeRegistry::Register<ChangeSortingOrderRelativeAlongY>();
    TypeRegistry::Register<Taxi::SceneController>();
    TypeRegistry::RegisterOperation<Taxi::SceneController>("Next", &Taxi::SceneController::Next);
    TypeRegistry::Register<SchoolRoom::SchoolStage>();
}

}  // namespace Game
