/*
 * Checks that the static registry of menu extensions lists entries by falling priority, keeps one
 * entry when the same one is registered twice, and reports whether a removal found anything.
 */
#include "framework/core/hidden_menu_extension.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>

namespace Kormo::Utility {
namespace {

class HiddenMenuExtensionsTest : public ::testing::Test {
protected:
    // The registry is static and outlives the fixture, so entries left here would leak into later
    // tests. Removing "Low" a second time is harmless: it just returns false.
    void TearDown() override {
        for (const char* name : {"Low", "High", "Same", "Again"})
            HiddenMenuExtensions::Remove("Test.Menu", name);
    }
};

TEST_F(HiddenMenuExtensionsTest, SortedByPriorityHigherFirstAndRegisteringAgainReplaces) {
    HiddenMenuExtensions::AddBuildInfo("Test.Menu", "Low", -5, [](std::string& text) { text += "low"; });
    HiddenMenuExtensions::AddUtility("Test.Menu", "High", 50, [](Engine::RectTransform*) {});
    HiddenMenuExtensions::AddOnClosed("Test.Menu", "Same", 0, [] {});
    HiddenMenuExtensions::AddBuildInfo("Test.Menu", "Again", 1, [](std::string& text) { text += "first"; });
    HiddenMenuExtensions::AddBuildInfo("Test.Menu", "Again", 1, [](std::string& text) { text += "second"; });

    std::string order;
    std::string text;
    int again = 0;
    for (const auto& entry : HiddenMenuExtensions::Sorted()) {
        // Sorted returns the whole registry, which may hold entries registered elsewhere.
        if (entry.className != "Test.Menu") continue;
        order += entry.methodName + ":" + std::string(HiddenMenuExtensionName(entry.marker.type)) + " ";
        if (entry.methodName == "Again") {
            ++again;
            // std::get throws if the entry holds another kind of call; "Again" was added with
            // AddBuildInfo, so it fits.
            std::get<HiddenMenuExtensions::BuildInfoCall>(entry.call)(text);
        }
    }
    // Priorities 50, 1, 0 and -5, not the order of registration.
    EXPECT_EQ(order, "High:Utility Again:BuildInfo Same:OnClosed Low:BuildInfo ");
    EXPECT_EQ(again, 1);
    EXPECT_EQ(text, "second");
    EXPECT_TRUE(HiddenMenuExtensions::Remove("Test.Menu", "Low"));
    EXPECT_FALSE(HiddenMenuExtensions::Remove("Test.Menu", "Low"));
}

}  // namespace
}  // namespace Kormo::Utility
