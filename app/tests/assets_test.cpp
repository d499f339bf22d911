// Every shipped scene and object template loads with the game's registered types: an
// unknown type, field or reference in shipped data fails here, not in a child's hands. And
// every registered type can be built from scene data with its default fields, so that a
// type a scene may name is never found unloadable only once a scene names it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <span>

#include <nlohmann/json.hpp>

#include "app/registry.h"
#include "engine/core/events.h"
#include "engine/core/fields.h"
#include "engine/core/scenedata.h"
#include "engine/core/typeregistry.h"
#include "engine/testing/harness.h"

namespace {

using nlohmann::json;

// Each test starts with the harness pointed at the shipped assets and the program's types
// registered, and ends with the registry reset. The registry is reached through static calls, so
// types registered by one test would otherwise still be there for the next.
class ShippedAssetsTest : public ::testing::Test {
protected:
    void SetUp() override {
        harness.UseAssets(PROFESSIONS_ASSETS_DIR);
        // A fatal failure here makes gtest skip the test body, so no test runs on a half-filled
        // registry; TearDown still runs.
        ASSERT_TRUE(Professions::RegisterComponentTypes()) << harness.LogText();
    }
    void TearDown() override { Engine::TypeRegistry::Reset(); }
    Engine::Testing::Harness harness;
};

TEST_F(ShippedAssetsTest, EveryScenesAndTemplateLoads) {
    // This has to be fatal, because front() on an empty list is undefined.
    ASSERT_FALSE(Engine::SceneManager::BuildList().empty());
    EXPECT_EQ(Engine::SceneManager::BuildList().front().name, "InitScene") << "the boot scene comes first";
    std::vector<std::string> files;
    for (const auto& entry : Engine::SceneManager::BuildList()) files.push_back(entry.path);

    const std::filesystem::path root(PROFESSIONS_ASSETS_DIR);
    // Templates have no list of their own, so they are found by walking the folder and join the
    // build list's scenes in one list for validation.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root / "Resources")) {
        if (entry.path().extension() != ".json") continue;
        std::ifstream in(entry.path());
        // With exceptions turned off, broken JSON comes back as a discarded value, so the
        // assertion can name the file.
        auto json = nlohmann::json::parse(in, nullptr, false);
        ASSERT_FALSE(json.is_discarded()) << entry.path() << " is not JSON";
        // JSON without an "objects" key is some other data: it must parse, but it is not validated
        // as a scene. Paths are made relative to the assets root, so root/Resources/A/b.json
        // becomes Resources/A/b.json.
        if (json.is_object() && json.contains("objects"))
            files.push_back(std::filesystem::relative(entry.path(), root).string());
    }
    for (const auto& file : files) {
        std::string error;
        EXPECT_TRUE(Engine::SceneFile::ValidateFile(file, error)) << file << ": " << error;
    }
}

// One scene object that carries the registered type (or is placed by it, for the
// transforms) with every field at its default.
json GeneratedScene(const std::string& typeName) {
    // The name must be a registered one, since the result is dereferenced at once; both callers
    // take it from TypeRegistry::Names().
    std::unique_ptr<Engine::Component> component = Engine::TypeRegistry::Create(typeName);
    // Every reference of a default component is empty.
    const json fields = Engine::WriteFields(*component, [](const Engine::Object*) { return json(); });
    json object = {{"id", 1}, {"name", typeName + " with defaults"}};
    // RectTransform is asked for first, so that it gets its own key even where a cast to Transform
    // would succeed too. Any other type becomes the single entry of "components", with id 2 beside
    // the object's id 1.
    if (dynamic_cast<Engine::RectTransform*>(component.get()))
        object["rectTransform"] = fields;
    else if (dynamic_cast<Engine::Transform*>(component.get()))
        object["transform"] = fields;
    else
        object["components"] = json::array({{{"type", typeName}, {"id", 2}, {"fields", fields}}});
    // The explicit json::array matters: nlohmann may take a bare {object} as a copy of the object
    // instead of a list of one.
    return {{"objects", json::array({object})}};
}

TEST_F(ShippedAssetsTest, EveryRegisteredTypeBuildsFromSceneDataWithItsDefaultFields) {
    const std::filesystem::path root = Engine::Testing::TempDir() / "generated_assets";
    std::filesystem::create_directories(root);
    // ValidateFile gets bare file names below, so the root has to be the folder they are written
    // to.
    Engine::SceneManager::SetAssetsRoot(root.string());

    const std::vector<std::string> names = Engine::TypeRegistry::Names();
    // The loop below sees only what is registered, so a type dropped from the registration would
    // pass unnoticed without this list.
    for (const char* expected :
         {"OrderedGameObject", "Alignment", "SafeAreaAlignment", "SafeAreaContainer", "SmartAspectRatio",
          "EndlessRotation", "PointerClickHandler", "NoInternetPlug", "DestroyWithDelay", "UpdateAppButton",
          "QualitySettingsMenu", "OpenURL", "OpenPolicyURL", "ServiceFade", "SwitchBackToScene",
          "LanguageChecker"})
        EXPECT_NE(std::find(names.begin(), names.end(), expected), names.end())
            << expected << " is not registered for scene data";

    for (const std::string& name : names) {
        const json scene = GeneratedScene(name);
        const std::string file = name + ".json";
        // The stream is a temporary that closes at the end of this statement, so the text is on
        // disk before ValidateFile reads it. A named stream could still hold it in its buffer.
        std::ofstream(root / file) << scene.dump(2);
        std::string error;
        EXPECT_TRUE(Engine::SceneFile::ValidateFile(file, error))
            << name << " cannot be built from scene data: " << error << "\n"
            << scene.dump(2);
    }
}

TEST_F(ShippedAssetsTest, EveryRegisteredTypeWithItsDefaultFieldsWakesAndRuns) {
    int scenes = 0;
    for (const std::string& name : Engine::TypeRegistry::Names()) {
        Engine::Scene scene = Engine::SceneManager::CreateScene("Generated" + std::to_string(++scenes));
        Engine::SceneManager::SetActiveScene(scene);
        // Clearing the log for each type lets an exception found below be blamed on the type just
        // loaded.
        harness.ClearLog();
        std::string error;
        ASSERT_TRUE(Engine::SceneFile::LoadTextInto(GeneratedScene(name).dump(), name, scene, error))
            << error;
        harness.StepFrames(2);
        // Only Exception lines fail the test; a component may still log a warning or an error
        // about its empty references.
        for (const Engine::LogEntry& line : harness.LogLines())
            EXPECT_NE(line.level, Engine::LogLevel::Exception)
                << name << " with its defaults: " << line.message;
    }
}

// This test stands outside the fixture, so it registers the types and resets the registry itself.
TEST(ComponentTypesTest, DestroyWithDelayOffersOnStartToSceneData) {
    Engine::Testing::Harness harness;
    ASSERT_TRUE(Professions::RegisterComponentTypes());
    auto component = Engine::TypeRegistry::Create("DestroyWithDelay");
    ASSERT_NE(component, nullptr);
    EXPECT_NE(Engine::TypeRegistry::FindOperation(*component, "OnStart"), nullptr);
    Engine::TypeRegistry::Reset();
}

namespace Clash {
// A module of a mini-game that picks a name an engine type already has.
class Camera : public Engine::Component {
    ENGINE_COMPONENT(Camera)
};
// It has the signature of a type module so that it can join the list. The refusal message is
// expected to contain this function's name, so renaming it means changing the test too.
void RegisterClashingTypes() {
    Engine::TypeRegistry::Register<Camera>();
}
}  // namespace Clash

TEST(ComponentTypesTest, TheProgramsListRegistersEveryNameOnceAndAClashFailsTheRegistration) {
    Engine::Testing::Harness harness;
    EXPECT_TRUE(Professions::RegisterComponentTypes()) << harness.LogText();
    EXPECT_TRUE(Professions::RegisterComponentTypes())
        << "registering the program's list again starts from an empty registry";

    // The list is copied, so the extra module never reaches the program's own list.
    std::vector<Professions::RegisterTypesFunction> modules(Professions::TypeModules().begin(),
                                                            Professions::TypeModules().end());
    // The clashing module goes last, so the engine's Camera is already registered when this one
    // arrives.
    modules.push_back(Clash::RegisterClashingTypes);
    EXPECT_FALSE(Professions::RegisterComponentTypes(modules));
    ASSERT_EQ(Engine::TypeRegistry::Refusals().size(), 1u);
    const std::string& message = Engine::TypeRegistry::Refusals().front();
    // The message must give the shared name, both classes and both registering functions, so that
    // a reader can find each side of the clash.
    for (const char* part :
         {"\"Camera\"", "Engine::Camera", "RegisterRenderTypes at", "Clash::Camera", "RegisterClashingTypes"})
        EXPECT_NE(message.find(part), std::string::npos) << "expected '" << part << "' in: " << message;
    EXPECT_TRUE(harness.LogContains(Engine::LogLevel::Error, "registered twice")) << harness.LogText();
    Engine::TypeRegistry::Reset();
}

}  // namespace
