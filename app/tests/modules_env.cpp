// The app's test boot of the module table: the engine's list, then the framework's, the audio
// layer's and the game's, as Run installs them, before any test of this binary runs.
#include <gtest/gtest.h>

#include "audio/modules.h"
#include "engine/modules.h"
#include "framework/modules.h"
#include "game/modules.h"

namespace {

class AppModulesEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        Engine::Runtime::InstallModules(Engine::EngineModules());
        Engine::Runtime::InstallModules(Kormo::FrameworkModules());
        Engine::Runtime::InstallModules(Kormo::Audio::AudioModules());
        Engine::Runtime::InstallModules(Game::GameModules());
    }
};

[[maybe_unused]] ::testing::Environment* const kModules =
    ::testing::AddGlobalTestEnvironment(new AppModulesEnvironment);

}  // namespace
