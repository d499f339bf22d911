// The list behind doctor_types.h.
#include "game/minigames/doctor/doctor_types.h"

#include "engine/core/typeregistry.h"
#include "game/minigames/doctor/card_puzzle.h"
#include "game/minigames/doctor/doctor_room.h"
#include "game/minigames/doctor/doctor_stages.h"

namespace Game::Doctor {

// Enters the doctor mini-game's component classes in the engine's type registry and ties chosen
// member functions to string names. The list has no state of its own and runs from top to bottom,
// with a class entered before the operations that belong to it. The card puzzle test hands this
// function to its boot, right after the shared game types, and then builds the card from these
// components.
void RegisterDoctorTypes() {
    using Engine::TypeRegistry;
    TypeRegistry::Register<DoctorRoomController>();
    // The string and the member pointer are independent: renaming GameEnd in C++ forces a change
    // to the pointer, while the string can stay as it is for whatever looks it up.
    TypeRegistry::RegisterOperation<DoctorRoomController>("GameEnd", &DoctorRoomController::GameEnd);
    TypeRegistry::RegisterOperation<DoctorRoomController>("Next", &DoctorRoomController::Next);
    TypeRegistry::Register<Patient>();
    TypeRegistry::RegisterOperation<Patient>("Show", &Patient::Show);
    TypeRegistry::RegisterOperation<Patient>("Hide", &Patient::Hide);
    TypeRegistry::RegisterOperation<Patient>("Touch", &Patient::Touch);
    TypeRegistry::Register<PatientAnimations>();
    TypeRegistry::Register<PatientDress>();
    TypeRegistry::Register<Doctor>();
    TypeRegistry::RegisterOperation<Doctor>("ReactOnPatient", &Doctor::ReactOnPatient);
    TypeRegistry::RegisterOperation<Doctor>("Idle", &Doctor::Idle);
    TypeRegistry::Register<DoctorAnimations>();
    TypeRegistry::Register<Chair>();
    // XRay enters an operation under this same string further down; the class in the angle
    // brackets tells the two apart.
    TypeRegistry::RegisterOperation<Chair>("SitAction", &Chair::SitAction);
    TypeRegistry::Register<Curtain>();
    TypeRegistry::Register<XRay>();
    TypeRegistry::RegisterOperation<XRay>("SitAction", &XRay::SitAction);
    TypeRegistry::Register<XRayWorkingState>();
    TypeRegistry::Register<WorkXRayState>();
    TypeRegistry::Register<PatientEnterRoom>();
    TypeRegistry::Register<TapOnPatient>();
    TypeRegistry::Register<PatientEnterCabine>();
    TypeRegistry::Register<CloseXRay>();
    TypeRegistry::Register<PressButton>();
    TypeRegistry::Register<DoXRay>();
    TypeRegistry::Register<OpenXRay>();
    TypeRegistry::Register<PatientExitCabine>();
    TypeRegistry::Register<PatientExitRoom>();
    TypeRegistry::Register<TapOnPatientTip>();
    TypeRegistry::Register<TapOnCurtainTip>();
    TypeRegistry::Register<PressButtonTip>();
    TypeRegistry::Register<CardPuzzle>();
    TypeRegistry::RegisterOperation<CardPuzzle>("StopTimer", &CardPuzzle::StopTimer);
    TypeRegistry::Register<ShowCard>();
    TypeRegistry::Register<HideCard>();
    // The class here has to be the one that owns the method, since the pointer is a member pointer
    // of HideCard.
    TypeRegistry::RegisterOperation<HideCard>("PlayShowSnapshotSound", &HideCard::PlayShowSnapshotSound);
    TypeRegistry::Register<Fader>();
    TypeRegistry::Register<XRaySnapshot>();
    TypeRegistry::RegisterOperation<XRaySnapshot>("ResetParent", &XRaySnapshot::ResetParent);
    TypeRegistry::Register<XRayTarget>();
    TypeRegistry::Register<SnapshotPickupFeedback>();
    TypeRegistry::Register<CardPuzzleTip>();
    TypeRegistry::RegisterOperation<CardPuzzleTip>("CreateTutorial", &CardPuzzleTip::CreateTutorial);
    TypeRegistry::RegisterOperation<CardPuzzleTip>("Hide", &CardPuzzleTip::Hide);
}

}  // namespace Game::Doctor
