// The framework's test boot of the module table (the engine's list, then the framework's,
// as the app installs them), and what Runtime::Reset restores through it.
#include <gtest/gtest.h>

#include "engine/modules.h"
#include "engine/testing/harness.h"
#include "framework/modules.h"
#include "framework/scenes/scene_offer.h"

namespace {

class FrameworkModulesEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        Engine::Runtime::InstallModules(Engine::EngineModules());
        Engine::Runtime::InstallModules(Kormo::FrameworkModules());
    }
};

// Installed before any test runs, so every Harness in this binary resets the framework too.
[[maybe_unused]] ::testing::Environment* const kModules =
    ::testing::AddGlobalTestEnvironment(new FrameworkModulesEnvironment);

TEST(FrameworkModules, ResetRestoresServicesThatWereNeverAskedToRegister) {
    Engine::Testing::Harness harness;
    Kormo::SceneManagement::OfferCatalogue::Register([] { return nullptr; });
    ASSERT_EQ(Kormo::SceneManagement::OfferCatalogue::Factories().size(), 1u);

    Engine::Runtime::Reset();
    EXPECT_TRUE(Kormo::SceneManagement::OfferCatalogue::Factories().empty())
        << "the offer catalogue is part of the table, so a reset empties it";
}

TEST(FrameworkModules, EveryFrameworkServiceIsInTheTableOnce) {
    const auto modules = Kormo::FrameworkModules();
    for (std::size_t i = 0; i < modules.size(); ++i) {
        EXPECT_NE(modules[i].reset, nullptr) << modules[i].name << " declares no reset";
        for (std::size_t j = i + 1; j < modules.size(); ++j)
            EXPECT_NE(modules[i].name, modules[j].name) << "two modules named " << modules[i].name;
    }
}

}  // namespace
