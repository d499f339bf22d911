// The review entry opens the application's own store page, and only a real address.
#include "framework/store/in_app_review.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/testing/harness.h"
#include "framework/utility/const_settings.h"

namespace {

TEST(InAppReview, OpensTheOwnStorePageThenCallsBack) {
    Engine::Testing::Harness harness;
    Engine::Platform::SetCurrent(Engine::RuntimePlatform::Android);
    const std::string page = Kormo::ConstSettings::GetApplicationMarketURL();
    ASSERT_GT(page.size(), 1u);

    bool called = false;
    Kormo::Services::InAppReview::Launch([&] { called = true; });
    EXPECT_TRUE(called);
    EXPECT_EQ(Engine::Platform::OpenedURLs(), std::vector<std::string>{page});
}

TEST(InAppReview, NoAddressOpensNothing) {
    Engine::Testing::Harness harness;
    Engine::Platform::SetCurrent(Engine::RuntimePlatform::Android);
    Engine::Platform::SetApplicationIdentifier("x");  // too short an alias: no address
    Kormo::Services::InAppReview::OpenBrowser();
    EXPECT_TRUE(Engine::Platform::OpenedURLs().empty());
}

}  // namespace
