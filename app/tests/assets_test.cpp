// Every shipped scene and object template loads with the game's registered types: an
// unknown type, field or reference in shipped data fails here, not in a child's hands.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "app/registry.h"
#include "engine/core/scenedata.h"
#include "engine/core/typeregistry.h"
#include "engine/testing/harness.h"

namespace {

TEST(ShippedAssetsTest, EveryScenesAndTemplateLoads) {
    Engine::Testing::Harness harness;
    harness.UseAssets(PROFESSIONS_ASSETS_DIR);
    Engine::TypeRegistry::Reset();
    Professions::RegisterComponentTypes();

    ASSERT_FALSE(Engine::SceneManager::BuildList().empty());
    EXPECT_EQ(Engine::SceneManager::BuildList().front().name, "InitScene") << "the boot scene comes first";
    std::vector<std::string> files;
    for (const auto& entry : Engine::SceneManager::BuildList()) files.push_back(entry.path);

    const std::filesystem::path root(PROFESSIONS_ASSETS_DIR);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root / "Resources")) {
        if (entry.path().extension() != ".json") continue;
        std::ifstream in(entry.path());
        auto json = nlohmann::json::parse(in, nullptr, false);
        ASSERT_FALSE(json.is_discarded()) << entry.path() << " is not JSON";
        if (json.is_object() && json.contains("objects"))
            files.push_back(std::filesystem::relative(entry.path(), root).string());
    }
    for (const auto& file : files) {
        std::string error;
        EXPECT_TRUE(Engine::SceneFile::ValidateFile(file, error)) << file << ": " << error;
    }
    Engine::TypeRegistry::Reset();
}

}  // namespace
