// The flow behind controller.h.
#include "game/hub/controller.h"

#include "engine/core/log.h"
#include "game/scenes/player.h"

namespace Game::SchoolRoom {

void SchoolRoomController::VisitFields(Engine::FieldVisitor& v) {
    v.Field("sceneSwitcher", sceneSwitcher);
    v.Field("selectProfession", selectProfession);
    v.Field("selectCharacter", selectCharacter);
}

void SchoolRoomController::Start() {
    if (SelectProfession* select = selectProfession.Get())
        select->Run([self = Engine::Handle<SchoolRoomController>(this)](ProfessionPtr p) {
            if (SchoolRoomController* me = self.Get()) me->OnProfessionSelected(std::move(p));
        });
    else
        Engine::Log::Warning("SchoolRoomController on '" + gameObject()->name() + "': no profession choice");
}

void SchoolRoomController::OnProfessionSelected(ProfessionPtr profession) {
    // Kept in the field until a kid is chosen, since the scene is loaded only then. A null
    // profession gives Scenes::None.
    targetScene = profession ? profession->TargetScene() : Kormo::Scenes::None;
    if (SelectCharacter* select = selectCharacter.Get())
        select->Run(
            [self = Engine::Handle<SchoolRoomController>(this)](Character& kid) {
                if (SchoolRoomController* me = self.Get()) me->OnCharacterSelected(kid);
            },
            profession);
}

void SchoolRoomController::OnCharacterSelected(Character& character) {
    // The kid is stored before the load starts, so the new scene can read it from its beginning.
    PlayerCharacter::SetID(character.ID);
    const SceneSwitcher* switcher = sceneSwitcher.Get();
    // The fade is read at the moment of the choice, so a duration changed while the room is open
    // still counts. Without a switcher -1 is passed.
    Kormo::SceneLoader::SwitchToScene(targetScene, switcher ? switcher->fadeDuration : -1.f);
}

}  // namespace Game::SchoolRoom
