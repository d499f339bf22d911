// The advertising tests' boot: three plain scenes and the rate-me scene, run as an Android
// device (advertisements show only on mobile), with the stand-in filling every format at once
// and no interval between interstitials unless a test says otherwise.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/platform/ad_mediation.h"
#include "engine/platform/platform.h"
#include "framework/ads/manager/ads_manager.h"
#include "framework/core/debug.h"
#include "framework/scenes/scene_loader.h"
#include "framework/scenes/service_fade.h"
#include "framework/testing/test_boot.h"

namespace AdsTesting {

using Engine::Mediation::AdMediation;

inline Kormo::Testing::TestBootDef AdsBoot() {
    Kormo::Testing::TestBootDef def;
    def.step = 1.0 / 60.0;
    def.buildList = {{"InitScene", ""}, {"MainMenu", ""}, {"Game", ""}, {"RateMeScene", ""}};
    def.afterFirstScene = false;
    return def;
}

class AdsFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Platform::SetCurrent(Engine::RuntimePlatform::Android);
        auto& script = AdMediation::script();
        script.banner.fill = script.interstitial.fill = script.rewarded.fill = true;
        script.banner.loadSeconds = script.interstitial.loadSeconds = script.rewarded.loadSeconds = 0.5;
        script.interstitialInterval = 0;
        script.showSeconds = 2;
        AdMediation::settings().debugMode = true;
        harness.StepFrames(1);
    }

    // The start-up hook, then the creation once its delay has passed, then the loads.
    void CreateAndLoad() {
        Kormo::AdsManager::AwakeManager();
        harness.StepSeconds(Kormo::AdsManager::kCreateDelay + 0.05);
        ASSERT_NE(Kormo::AdsManager::client(), nullptr) << harness.LogText();
        harness.StepSeconds(0.6);
    }

    // A whole transition, to the end of the fade back to the picture.
    void SwitchTo(const std::string& scene) {
        Kormo::SceneManagement::SceneLoaderBase::SwitchToScene(scene);
        FinishTransition();
    }
    // The running transition, to the end of the fade back to the picture.
    void FinishTransition() {
        boot.FinishTransition();
        for (int i = 0; i < 300 && Kormo::ServiceFade::IsFading(); ++i) harness.StepFrames(1);
    }

    Kormo::Testing::TestBoot boot{AdsBoot()};
    Engine::Testing::Harness& harness = boot.harness();
};

}  // namespace AdsTesting
