// The app's test boot of the module table: the engine's list, then the framework's, the audio
// layer's and the game's, as Run installs them, before any test of this binary runs.
#include <gtest/gtest.h>

#include "game/modules.h"

namespace {

class AppModulesEnvironment : public ::testing::Environment {
public:
    void SetUp() override { Game::InstallAllModules(); }
};

[[maybe_unused]] ::testing::Environment* const kModules =
    ::testing::AddGlobalTestEnvironment(new AppModulesEnvironment);

}  // namespace
