// The audio layer's test boot of the module table: the engine's list, the framework's, then
// the audio layer's, as the application installs them, before any test of this binary runs.
#include <gtest/gtest.h>

#include "audio/modules.h"
#include "engine/modules.h"
#include "framework/modules.h"

namespace {

class AudioModulesEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        Engine::Runtime::InstallModules(Engine::EngineModules());
        Engine::Runtime::InstallModules(Kormo::FrameworkModules());
        Engine::Runtime::InstallModules(Kormo::Audio::AudioModules());
    }
};

[[maybe_unused]] ::testing::Environment* const kModules =
    ::testing::AddGlobalTestEnvironment(new AudioModulesEnvironment);

}  // namespace
