// The game layer's test boot of the module table: the engine's list, the framework's, then
// the audio services the toolkit's sound components use, before any test of this binary runs.
#include <gtest/gtest.h>

#include "audio/controller/audio_controller.h"
#include "audio/facade/vibration.h"
#include "engine/modules.h"
#include "framework/modules.h"

namespace {

class GameModulesEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        Engine::Runtime::InstallModules(Engine::EngineModules());
        Engine::Runtime::InstallModules(Kormo::FrameworkModules());
        const std::vector<Engine::ModuleDef> audio{Kormo::Audio::AudioControllerBase::Module(),
                                                   Kormo::Vibration::Module()};
        Engine::Runtime::InstallModules(audio);
    }
};

[[maybe_unused]] ::testing::Environment* const kModules =
    ::testing::AddGlobalTestEnvironment(new GameModulesEnvironment);

}  // namespace
