// The game tests' boot of the module table: every layer's list, in the order the application
// installs them, before any test of this binary runs.
#include <gtest/gtest.h>

#include "game/modules.h"

namespace {

class GameModulesEnvironment : public ::testing::Environment {
public:
    void SetUp() override { Game::InstallAllModules(); }
};

[[maybe_unused]] ::testing::Environment* const kModules =
    ::testing::AddGlobalTestEnvironment(new GameModulesEnvironment);

}  // namespace
