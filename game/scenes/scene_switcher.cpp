// The scene components behind scene_switcher.h.
#include "game/scenes/scene_switcher.h"

#include "framework/analytics/analytics_manager.h"

namespace Game {

// Binds two components' fields to scene data and turns their actions into scene switches. The
// switcher hands a typed scene and its fade to the typed loader, while the button hands a plain
// name to the base loader.
void SceneSwitcher::VisitFields(Engine::FieldVisitor& v) {
    v.Field("target", target, Kormo::kScenesValues, Engine::EnumNumbers::Accepted);
    v.Field("fadeDuration", fadeDuration);
}

void SceneSwitcher::Switch() {
    Switch(target);
}

void SceneSwitcher::Switch(Kormo::Scenes scene) {
    Kormo::SceneLoader::SwitchToScene(scene, fadeDuration);
}

}  // namespace Game

namespace Kormo::SceneManagement {

void GoToSceneButton::VisitFields(Engine::FieldVisitor& v) {
    v.Field("safeTarget", safeTarget);
    v.Field("resetGameMode", resetGameMode);
    v.Field("target", target, kScenesValues, Engine::EnumNumbers::Accepted);
}

void GoToSceneButton::Click(Engine::PointerEventData& /*data*/) {
    if (resetGameMode) AnalyticsManager::game_mode = 0;
    // `safeTarget` goes to the loader as written, so it can name a scene that the Scenes list does
    // not have.
    SceneLoaderBase::SwitchToScene(safeTarget.empty() ? std::string(SceneName(target)) : safeTarget, -1);
}

}  // namespace Kormo::SceneManagement
