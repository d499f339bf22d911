// The school room's flow: the profession, then the kid, then the profession's scene with
// that kid as the player character.
#pragma once

#include "game/hub/board.h"
#include "game/hub/classroom.h"
#include "game/scenes/scene_switcher.h"

namespace Game::SchoolRoom {

class SchoolRoomController : public Engine::Component {
    ENGINE_COMPONENT_NAMED(SchoolRoomController, "Game.SchoolRoom.SchoolRoomController")
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void Start() override;

    void OnProfessionSelected(ProfessionPtr profession);
    // Remembers the kid as the player kid and loads the profession's scene with the
    // switcher's fade.
    void OnCharacterSelected(Character& character);

    Engine::Handle<Game::SceneSwitcher> sceneSwitcher;
    Engine::Handle<SelectProfession> selectProfession;
    Engine::Handle<SelectCharacter> selectCharacter;
    Kormo::Scenes targetScene = Kormo::Scenes::None;
};

}  // namespace Game::SchoolRoom
