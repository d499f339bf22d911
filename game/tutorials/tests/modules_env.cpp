// The game tests' boot of the module table: the engine's list, the framework's, then the
// tutorials' module, in the order the application installs them.
#include <gtest/gtest.h>

#include "engine/modules.h"
#include "framework/modules.h"
#include "game/tutorials/tutorials_module.h"

namespace {

class GameModulesEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        Engine::Runtime::InstallModules(Engine::EngineModules());
        Engine::Runtime::InstallModules(Kormo::FrameworkModules());
        const Engine::ModuleDef tutorials[] = {Game::Tutorials::TutorialsModule()};
        Engine::Runtime::InstallModules(tutorials);
    }
};

[[maybe_unused]] ::testing::Environment* const kModules =
    ::testing::AddGlobalTestEnvironment(new GameModulesEnvironment);

}  // namespace
