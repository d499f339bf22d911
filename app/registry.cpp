// Every module's component types that shipped scenes and templates may name, registered from
// one list, so that scene data never depends on which code happened to run first: the
// engine's and the framework's modules, then the game's.
#include "app/registry.h"

#include <vector>

#include "audio/facade/audio_toggle.h"
#include "audio/timeline/audio_timeline.h"
#include "framework/startup/framework_types.h"
#include "game/hub/hub_types.h"
#include "game/minigames/icecream/icecream_types.h"
#include "game/minigames/astronaut/astronaut_types.h"
#include "game/minigames/fireman/fireman_types.h"
#include "game/minigames/doctor/doctor_types.h"
#include "game/minigames/librarian/librarian_types.h"
#include "game/minigames/pilot/pilot_types.h"
#include "game/minigames/taxi/taxi_types.h"
#include "game/minigames/windowcleaner/cleaner_types.h"
#include "game/minigames/roadrepair/road_repair_types.h"
#include "game/minigames/taxi/cutscenes/start_cutscene_controller.h"
#include "game/scenes/scenes_types.h"
#include "game/shell/shell_ui_types.h"
#include "game/toolkit/motion_types.h"
#include "game/toolkit/sound_components.h"
#include "game/toolkit/toolkit_types.h"
#include "game/tutorials/tutorials_types.h"

namespace Professions {

namespace {

// The framework's list, the audio layer's, then the game's modules.
std::vector<RegisterTypesFunction> MakeTypeModules() {
    const auto framework = Kormo::FrameworkTypeModules();
    std::vector<RegisterTypesFunction> modules(framework.begin(), framework.end());
    modules.push_back(Kormo::Audio::RegisterAudioTypes);
    modules.push_back(Kormo::Timeline::RegisterAudioTimelineTypes);
    modules.push_back(Game::RegisterToolkitTypes);
    modules.push_back(Game::RegisterMotionTypes);
    modules.push_back(Game::RegisterSoundTypes);
    modules.push_back(Game::Tutorials::RegisterTutorialTypes);
    modules.push_back(Game::RegisterScenesTypes);
    modules.push_back(Game::SchoolRoom::RegisterHubTypes);
    modules.push_back(Game::RegisterShellUITypes);
    modules.push_back(Game::Librarian::RegisterLibrarianTypes);
    modules.push_back(Game::RoadRepair::RegisterRoadRepairTypes);
    modules.push_back(Game::IceCream::RegisterIceCreamTypes);
    modules.push_back(Game::Astronaut::RegisterAstronautTypes);
    modules.push_back(Game::Fireman::RegisterFiremanTypes);
    modules.push_back(Game::Doctor::RegisterDoctorTypes);
    modules.push_back(Game::Pilot::RegisterPilotTypes);
    modules.push_back(Game::Taxi::RegisterTaxiTypes);
    modules.push_back(Game::Taxi::RegisterTaxiCutsceneTypes);
    modules.push_back(Game::Cleaner::RegisterCleanerTypes);
    return modules;
}

}  // namespace

std::span<const RegisterTypesFunction> TypeModules() {
    static const std::vector<RegisterTypesFunction> modules = MakeTypeModules();
    return modules;
}

bool RegisterComponentTypes(std::span<const RegisterTypesFunction> modules) {
    return Kormo::RegisterTypeModules(modules);
}

}  // namespace Professions
