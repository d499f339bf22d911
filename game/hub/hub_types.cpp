// The list behind hub_types.h.
#include "game/hub/hub_types.h"

#include "engine/core/typeregistry.h"
#include "game/hub/controller.h"

namespace Game::SchoolRoom {

// Has to run before the school room's scene data is read. TapHint is absent because its NextTap is
// pure virtual: only the two hints derived from it can be created.
void RegisterHubTypes() {
    using Engine::TypeRegistry;
    TypeRegistry::Register<SchoolRoomController>();
    TypeRegistry::Register<SelectProfession>();
    TypeRegistry::Register<ProfessionButton>();
    // Operations are found by the string given here, so renaming one also means changing the scene
    // data that uses it.
    TypeRegistry::RegisterOperation<ProfessionButton>("Select", &ProfessionButton::Select);
    TypeRegistry::Register<ShowBoard>();
    TypeRegistry::Register<ShowButtons>();
    TypeRegistry::Register<ScaleSelectedButton>();
    TypeRegistry::Register<SelectProfessionTip>();
    // Run and Stop are inherited from TapHint, yet are registered for each concrete hint under
    // that hint's own type.
    TypeRegistry::RegisterOperation<SelectProfessionTip>("Run", &SelectProfessionTip::Run);
    TypeRegistry::RegisterOperation<SelectProfessionTip>("Stop", &SelectProfessionTip::Stop);
    TypeRegistry::Register<SelectCharacter>();
    TypeRegistry::Register<SelectCharacterTip>();
    TypeRegistry::RegisterOperation<SelectCharacterTip>("Run", &SelectCharacterTip::Run);
    TypeRegistry::RegisterOperation<SelectCharacterTip>("Stop", &SelectCharacterTip::Stop);
    TypeRegistry::Register<TeacherAskStage>();
    TypeRegistry::Register<Teacher>();
    TypeRegistry::RegisterOperation<Teacher>("Idle", &Teacher::Idle);
    TypeRegistry::RegisterOperation<Teacher>("Talk", &Teacher::Talk);
    TypeRegistry::Register<Character>();
    // The pose methods take no arguments, so scene data can call them directly; PlayAnimation,
    // which needs a clip and a loop flag, is not offered.
    TypeRegistry::RegisterOperation<Character>("Sit", &Character::Sit);
    TypeRegistry::RegisterOperation<Character>("HandUp", &Character::HandUp);
    TypeRegistry::RegisterOperation<Character>("Joy", &Character::Joy);
    TypeRegistry::RegisterOperation<Character>("JoySit", &Character::JoySit);
    TypeRegistry::RegisterOperation<Character>("Click", &Character::Click);
    TypeRegistry::Register<CharacterHappyWhenTap>();
}

}  // namespace Game::SchoolRoom
