// The game's scene list and its typed scene loader: every scene of the game as a value whose
// name is the scene's name in the build, the framework loader's switches taking those values,
// and the active-scene change reported with both scenes as values.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/delegate.h"
#include "engine/core/fields.h"
#include "engine/core/runtime.h"
#include "engine/core/scene.h"
#include "framework/scenes/scene_loader.h"

namespace Kormo {

// Scene data stores these values as numbers, so the numbers stay as they are (3 and 4 are
// unused).
enum class Scenes : std::int32_t {
    None = 0,
    MainMenu = 1,
    RateMeScene = 2,
    NewAdsDemo = 5,
    Astronaut = 6,
    CleanMaster = 7,
    DoctorRoom = 8,
    Fireman = 9,
    IceCream = 10,
    LibraryGame = 11,
    Pilot = 12,
    RoadRepair = 13,
    SchoolRoom = 14,
    TaxiDriver = 15,
    TaxiDriverEndCutScene = 16,
    TaxiDriverStartCutScene = 17,
};

// The values' names and numbers, for scene-data fields (by name, or by number).
extern const std::array<Engine::EnumValue, 16> kScenesValues;

// The value's name ("None" for a number that is no value).
std::string_view SceneName(Scenes scene);
// The value named exactly `name`; None for anything else.
Scenes ParseScene(std::string_view name);

class SceneLoader : public SceneManagement::SceneLoaderBase {
public:
    using SceneLoadedCallback = Engine::Delegate<void(Scenes from, Scenes to)>;
    using TransitionPtr = std::shared_ptr<SceneManagement::TransitionHandler>;

    // Its entry in the game's module table: a reset forgets the subscribers.
    static Engine::ModuleDef Module();

    // The base's switches with the scene's name; a negative duration is the settings' default.
    static TransitionPtr SwitchToScene(Scenes target_scene, float fade_duration = -1);
    static TransitionPtr SwitchToScene(Scenes target_scene, float fade_duration,
                                       Engine::LoadSceneMode scene_load_mode);
    static TransitionPtr SwitchToScene(Scenes target_scene, SceneManagement::TransitionMethod transition_type,
                                       float fade_duration = -1,
                                       Engine::LoadSceneMode scene_load_mode = Engine::LoadSceneMode::Single);
    // The active scene as a value; None when its name is no value.
    static Scenes GetCurrentScene();

    // Raised when the engine's active scene changes, with both scenes as values (None for a
    // name that is no value). The loader follows the engine's notification only while it has
    // subscribers: from the first one added to the last one removed.
    static void AddOnSceneLoaded(SceneLoadedCallback callback);
    static void RemoveOnSceneLoaded(const SceneLoadedCallback& callback);
    static std::size_t OnSceneLoadedCount() { return onSceneLoaded.Count(); }

private:
    static void ActiveSceneChanged(Engine::Scene from, Engine::Scene to);
    static void Reset();

    static inline Engine::Event<void(Scenes, Scenes)> onSceneLoaded;
};

}  // namespace Kormo
