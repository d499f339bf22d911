// The app's test boot of the module table: the engine's list, then the framework's, as Run
// installs them, before any test of this binary runs.
#include <gtest/gtest.h>

#include "engine/modules.h"
#include "framework/modules.h"

namespace {

class AppModulesEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        Engine::Runtime::InstallModules(Engine::EngineModules());
        Engine::Runtime::InstallModules(Kormo::FrameworkModules());
    }
};

[[maybe_unused]] ::testing::Environment* const kModules =
    ::testing::AddGlobalTestEnvironment(new AppModulesEnvironment);

}  // namespace
