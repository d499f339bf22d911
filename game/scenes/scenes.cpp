// The scene list's names and the typed loader behind scenes.h.
#include "game/scenes/scenes.h"

#include <algorithm>

namespace Kormo {

// Maps scene numbers to names and back through one table, so a typed switch becomes a name passed
// to the base loader, and the active scene's name reads back as a value. Subscribers are kept in a
// list that is hooked to the engine's scene change only while it is not empty, so adding, removing
// and resetting must keep list and hook in step. A value missing from this table would be switched
// to as "None".
const std::array<Engine::EnumValue, 16> kScenesValues{{
    {"None", 0},
    {"MainMenu", 1},
    {"RateMeScene", 2},
    {"NewAdsDemo", 5},
    {"Astronaut", 6},
    {"CleanMaster", 7},
    {"DoctorRoom", 8},
    {"Fireman", 9},
    {"IceCream", 10},
    {"LibraryGame", 11},
    {"Pilot", 12},
    {"RoadRepair", 13},
    {"SchoolRoom", 14},
    {"TaxiDriver", 15},
    {"TaxiDriverEndCutScene", 16},
    {"TaxiDriverStartCutScene", 17},
}};

std::string_view SceneName(Scenes scene) {
    const int number = static_cast<int>(scene);
    // Searches by number instead of indexing, because the numbering has gaps: Astronaut is 6 but
    // sits at index 4.
    for (const auto& value : kScenesValues)
        if (value.value == number) return value.name;
    return "None";
}

Scenes ParseScene(std::string_view name) {
    for (const auto& value : kScenesValues)
        if (value.name == name) return static_cast<Scenes>(value.value);
    return Scenes::None;
}

Engine::ModuleDef SceneLoader::Module() {
    return {.name = "GameSceneLoader", .phases = {}, .reset = &SceneLoader::Reset};
}

SceneLoader::TransitionPtr SceneLoader::SwitchToScene(Scenes target_scene, float fade_duration) {
    return SceneLoaderBase::SwitchToScene(std::string(SceneName(target_scene)), fade_duration);
}

SceneLoader::TransitionPtr SceneLoader::SwitchToScene(Scenes target_scene, float fade_duration,
                                                      Engine::LoadSceneMode scene_load_mode) {
    return SceneLoaderBase::SwitchToScene(std::string(SceneName(target_scene)), fade_duration,
                                          scene_load_mode);
}

SceneLoader::TransitionPtr SceneLoader::SwitchToScene(Scenes target_scene,
                                                      SceneManagement::TransitionMethod transition_type,
                                                      float fade_duration,
                                                      Engine::LoadSceneMode scene_load_mode) {
    return SceneLoaderBase::SwitchToScene(std::string(SceneName(target_scene)), transition_type,
                                          fade_duration, scene_load_mode);
}

Scenes SceneLoader::GetCurrentScene() {
    return ParseScene(GetCurrentSceneName());
}

void SceneLoader::AddOnSceneLoaded(SceneLoadedCallback callback) {
    if (!callback) return;
    // Read before the add, so the engine hook is attached only when the list goes from empty to
    // filled; a second subscriber does not attach it again.
    const bool first = onSceneLoaded.Empty();
    onSceneLoaded.Add(std::move(callback));
    if (first && !onSceneLoaded.Empty())
        Engine::SceneManager::activeSceneChanged.Add(&SceneLoader::ActiveSceneChanged);
}

void SceneLoader::RemoveOnSceneLoaded(const SceneLoadedCallback& callback) {
    if (onSceneLoaded.Empty()) return;
    onSceneLoaded.Remove(callback);
    if (onSceneLoaded.Empty())
        Engine::SceneManager::activeSceneChanged.Remove(&SceneLoader::ActiveSceneChanged);
}

void SceneLoader::ActiveSceneChanged(Engine::Scene from, Engine::Scene to) {
    // An invalid scene is given an empty name, which matches no entry, so a change from no scene
    // to Pilot reaches subscribers as (None, Pilot).
    onSceneLoaded.Invoke(ParseScene(from.IsValid() ? from.name() : std::string()),
                         ParseScene(to.IsValid() ? to.name() : std::string()));
}

void SceneLoader::Reset() {
    // Clearing does not go through RemoveOnSceneLoaded, so the hook is detached separately. Left
    // attached, it would be added again by the next first subscriber.
    onSceneLoaded.Clear();
    Engine::SceneManager::activeSceneChanged.Remove(&SceneLoader::ActiveSceneChanged);
}

}  // namespace Kormo
