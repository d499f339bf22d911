// The type registry refuses a second registration of a name: with nine mini-games each
// bringing a "Player", the clash must be plain from the message alone.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/typeregistry.h"
#include "engine/testing/harness.h"

namespace Game::Taxi {
// Shares its unqualified name with Game::Pilot::Player. The namespaces keep the two C++ types
// distinct, so only the registry sees a clash.
class Player : public Engine::Component {
    ENGINE_COMPONENT(Player)
    void Honk() { ++honks; }
    int honks = 0;
};
// The function's name is part of the text the first test expects in the refusal message, so
// renaming it means changing that test too. The type is registered before its operation, and a
// repeated call produces its refusals in that order.
void RegisterTaxiTypes() {
    Engine::TypeRegistry::Register<Player>();
    Engine::TypeRegistry::RegisterOperation<Player>("Honk", &Player::Honk);
}
}  // namespace Game::Taxi

namespace Game::Pilot {
class Player : public Engine::Component {
    ENGINE_COMPONENT(Player)
};
void RegisterPilotTypes() {
    Engine::TypeRegistry::Register<Player>();
}
}  // namespace Game::Pilot

namespace {

using Engine::TypeRegistry;

class TypeRegistryTest : public ::testing::Test {
protected:
    // The registry is used through static calls and outlives a fixture, so each test starts from
    // an empty one. The harness member is constructed before this runs.
    void SetUp() override { TypeRegistry::Reset(); }
    void TearDown() override { TypeRegistry::Reset(); }
    Engine::Testing::Harness harness;
};

TEST_F(TypeRegistryTest, SecondModuleWithTheSameNameIsRefusedAndTheMessageNamesBothRegistrations) {
    Game::Taxi::RegisterTaxiTypes();
    EXPECT_TRUE(TypeRegistry::Refusals().empty()) << "the first registration of a name is accepted";
    Game::Pilot::RegisterPilotTypes();

    ASSERT_EQ(TypeRegistry::Refusals().size(), 1u);
    const std::string& message = TypeRegistry::Refusals().front();
    // Fragments are matched one by one, which leaves the line numbers and the wording between them
    // free to change.
    for (const char* part : {"\"Player\"", "Game::Taxi::Player", "Game::Pilot::Player",
                             "RegisterTaxiTypes at", "RegisterPilotTypes at", "typeregistry_test.cpp:"})
        EXPECT_NE(message.find(part), std::string::npos) << "expected '" << part << "' in: " << message;
    EXPECT_TRUE(harness.LogContains(Engine::LogLevel::Error, message)) << harness.LogText();

    auto created = TypeRegistry::Create("Player");
    // Both classes answer to "Player", so only the cast can tell which registration won.
    EXPECT_NE(dynamic_cast<Game::Taxi::Player*>(created.get()), nullptr)
        << "the refused registration leaves the first one in place";
    EXPECT_EQ(TypeRegistry::Names(), std::vector<std::string>{"Player"});
}

TEST_F(TypeRegistryTest, RegisteringTheSameModuleTwiceIsRefusedForTypeAndOperation) {
    Game::Taxi::RegisterTaxiTypes();
    Game::Taxi::RegisterTaxiTypes();

    // The first call adds no refusal; the second adds one from Register and one from
    // RegisterOperation, giving 2.
    ASSERT_EQ(TypeRegistry::Refusals().size(), 2u) << "both the type and its operation clash";
    EXPECT_NE(TypeRegistry::Refusals()[0].find("Game::Taxi::Player"), std::string::npos);
    EXPECT_NE(TypeRegistry::Refusals()[1].find("Operation \"Honk\" of Game::Taxi::Player"), std::string::npos)
        << TypeRegistry::Refusals()[1];

    Game::Taxi::Player player;
    const TypeRegistry::Operation* honk = TypeRegistry::FindOperation(player, "Honk");
    ASSERT_NE(honk, nullptr);
    // One call takes honks from 0 to 1, so the operation from the first registration still works
    // after the refusals.
    honk->call(player, {});
    EXPECT_EQ(player.honks, 1);
}

TEST_F(TypeRegistryTest, ResetForgetsTypesAndRefusals) {
    Game::Taxi::RegisterTaxiTypes();
    Game::Pilot::RegisterPilotTypes();
    TypeRegistry::Reset();
    EXPECT_TRUE(TypeRegistry::Refusals().empty());
    EXPECT_FALSE(TypeRegistry::IsRegistered("Player"));
    // This same registration was refused before the reset; being accepted now shows that the Taxi
    // claim on the name is gone.
    Game::Pilot::RegisterPilotTypes();
    EXPECT_TRUE(TypeRegistry::Refusals().empty());
    EXPECT_NE(dynamic_cast<Game::Pilot::Player*>(TypeRegistry::Create("Player").get()), nullptr);
}

}  // namespace
