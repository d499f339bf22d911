// The game tests' boot of the module table: every layer's list, in the order the application
// installs them, before any test of this binary runs.
#include <gtest/gtest.h>

#include "audio/modules.h"
#include "engine/modules.h"
#include "framework/modules.h"
#include "game/modules.h"

namespace {

class GameModulesEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        Engine::Runtime::InstallModules(Engine::EngineModules());
        Engine::Runtime::InstallModules(Kormo::FrameworkModules());
        Engine::Runtime::InstallModules(Kormo::Audio::AudioModules());
        Engine::Runtime::InstallModules(Game::GameModules());
    }
};

[[maybe_unused]] ::testing::Environment* const kModules =
    ::testing::AddGlobalTestEnvironment(new GameModulesEnvironment);

}  // namespace
