// The shipped game's test boot behind shipped_game.h.
#include "app/tests/shipped_game.h"

#include <utility>

#include "app/registry.h"

namespace Professions::Testing {

// Describes a boot whose callback skips as many modules at the front of TypeModules() as the
// framework has, so the framework's must come first there.
Kormo::Testing::TestBootDef ShippedGameBoot(std::string firstScene) {
    Kormo::Testing::TestBootDef def;
    def.firstScene = std::move(firstScene);
    def.registerTypes = [] {
        const auto all = TypeModules();
        for (auto registerTypes : all.subspan(Kormo::FrameworkTypeModules().size())) registerTypes();
    };
    return def;
}

}  // namespace Professions::Testing
