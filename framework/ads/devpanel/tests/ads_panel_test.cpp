// The advertising tools of the developer menu against the mediation stand-in: the block's
// height and sections, the interstitial interval while the menu is open, what each format's
// section says after shows, completions, closes and failed shows, the banner's side, the
// last-network line, the debug toggle and the service's line of the build information.
#include <gtest/gtest.h>

#include <string>

#include "engine/platform/ad_mediation.h"
#include "engine/platform/ad_mediation_devtools.h"
#include "engine/platform/platform.h"
#include "engine/ui/canvas.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "framework/ads/devpanel/hidden_menu_ads_extension.h"
#include "framework/ads/manager/ads_manager.h"
#include "framework/core/canvas_constructor.h"
#include "framework/core/debug.h"
#include "framework/core/hidden_menu_extension.h"
#include "framework/testing/test_boot.h"

namespace {

using Engine::RectTransform;
using Engine::Mediation::AdMediation;
using Kormo::AdPosition;
using Kormo::AdsManager;
using Kormo::AdType;
using Kormo::ADS::HiddenMenuAdsExtension;

// Shared by the fixture and the registration test, so both start from the same build list.
Kormo::Testing::TestBootDef Boot() {
    Kormo::Testing::TestBootDef def;
    def.buildList = {{"InitScene", ""}, {"HiddenMenu", ""}};
    def.afterFirstScene = false;
    return def;
}

// Each test gets a fresh boot, a created manager with its ads loaded, and an empty scroll view.
// The panel itself is not opened here, so a test can set the banner position or the settings
// first.
class AdsPanel : public ::testing::Test {
protected:
    void SetUp() override {
        // The platform is process-wide state, so it is set before the manager awakens and put back
        // in TearDown.
        Engine::Platform::SetCurrent(Engine::RuntimePlatform::Android);
        auto& script = AdMediation::script();
        script.banner.fill = script.interstitial.fill = script.rewarded.fill = true;
        script.banner.loadSeconds = script.interstitial.loadSeconds = script.rewarded.loadSeconds = 0.5;
        // The tests look for this 45 again after the panel closes and in the information line, so
        // a change here must be made there too.
        script.interstitialInterval = 45;
        script.showSeconds = 0;  // a show stays until it is closed
        AdsManager::AwakeManager();
        // Outside the editor AwakeManager only schedules the creation, so the clock must pass
        // kCreateDelay before a client can exist. The extra 0.05 keeps the step clear of the
        // boundary.
        harness.StepSeconds(AdsManager::kCreateDelay + 0.05);
        ASSERT_NE(AdsManager::client(), nullptr);
        // The loads take 0.5 seconds, so 0.6 is enough for the formats to finish loading before a
        // test begins.
        harness.StepSeconds(0.6);

        // The menu's scroll view and its content, as the menu builds them.
        RectTransform* canvas = Kormo::CanvasConstructor::CreateSimpleCanvas();
        RectTransform* view = nullptr;
        // The call returns the content and hands the surrounding view back through its last
        // argument. The panel is built into the content, while the banner test reads the anchors
        // of the view.
        content = Kormo::CanvasConstructor::AddRectView(canvas, 1000, view);
        viewRect = view;
    }
    void TearDown() override { Engine::Platform::Reset(); }

    HiddenMenuAdsExtension::AdFormat& Section(AdType type) {
        // Needs an open panel: instance() is null once the menu has closed, and it is dereferenced
        // here without a check.
        return HiddenMenuAdsExtension::instance()->format(type);
    }
    static std::string Status(const HiddenMenuAdsExtension::AdFormat& f) { return f.adStatus.Get()->text; }
    // The control of the panel labelled `label`.
    Engine::GameObject* Control(std::string_view label) {
        // The match is on the whole text, so the label must be given exactly, as in "Open Debugger
        // 0". The first match wins and its parent object is returned, because the caption sits one
        // level below the button or toggle.
        for (auto* text : content->gameObject()->GetComponentsInChildren<Engine::Text>())
            if (text->text == label) return text->gameObject()->transform()->parent()->gameObject();
        return nullptr;
    }
    // Works on buttons and toggles alike: a button gets its click event, a toggle is flipped from
    // its present state. The assertion leaves just this helper when the label is missing, and the
    // calling test goes on.
    void Press(std::string_view label) {
        Engine::GameObject* control = Control(label);
        ASSERT_NE(control, nullptr) << label;
        if (auto* button = control->GetComponent<Engine::Button>())
            button->onClick.Invoke();
        else
            control->GetComponent<Engine::Toggle>()->SetIsOn(
                !control->GetComponent<Engine::Toggle>()->isOn());
        // Gives work queued for the next frame time to run before the test reads a status.
        harness.StepFrames(2);
    }

    // Members are initialised in the order of declaration, so boot must stay above the harness
    // reference taken from it.
    Kormo::Testing::TestBoot boot{Boot()};
    Engine::Testing::Harness& harness = boot.harness();
    RectTransform* content = nullptr;
    RectTransform* viewRect = nullptr;
};

TEST_F(AdsPanel, TheBlockHasItsSectionsAndTheIntervalIsZeroWhileOpen) {
    const float h = HiddenMenuAdsExtension::OnCreateMenu(content, 100);
    // The result is a running total that includes the height passed in: 100 + 32 + 117 + 117 + 192
    // + 75 = 633.
    EXPECT_FLOAT_EQ(h, 100 + 32 + (75 + 42) + (75 + 42) + (75 + 75 + 42) + 75);
    EXPECT_EQ(AdMediation::script().interstitialInterval, 0);
    for (const char* label : {"Interstitial", "Rewarded", "Banner", "Ad Bot|Top", "Ad Left", "Ad Center",
                              "Ad Right", "Open Debugger 0", "ValidateAd"})
        EXPECT_NE(Control(label), nullptr) << label;
    harness.StepFrames(1);  // the interstitial is ready once the interval is gone
    EXPECT_EQ(Section(AdType::Interstitial).adReadyInfo.Get()->text, "Ready");
    EXPECT_EQ(Section(AdType::Rewarded).adReadyInfo.Get()->text, "Ready");
    EXPECT_EQ(Section(AdType::Banner).lastAdNetwork.Get()->text, "Last Banner information not found");

    HiddenMenuAdsExtension::OnClosedMenu();
    EXPECT_EQ(AdMediation::script().interstitialInterval, 45) << "closing restores the interval";
    EXPECT_EQ(HiddenMenuAdsExtension::instance(), nullptr);
}

TEST_F(AdsPanel, ARewardedVideoClosedEarlyFailsAndOneThatRanToItsEndIsReceived) {
    HiddenMenuAdsExtension::OnCreateMenu(content, 0);
    struct Case {
        bool completes;
        const char* expected;
    };
    // Both cases use the same open panel, so the second one also proves that "Reward failed" is
    // replaced and does not stick.
    for (const Case c : {Case{false, "Reward failed"}, Case{true, "Reward received"}}) {
        AdMediation::script().rewardedCompletes = c.completes;
        // With 0 the early case stays up until CloseShowing ends it. With 1 the other case runs
        // out by itself within the 1.2 seconds stepped below.
        AdMediation::script().showSeconds = c.completes ? 1 : 0;
        Press("Rewarded");
        EXPECT_EQ(Status(Section(AdType::Rewarded)), "Visible");
        if (c.completes)
            harness.StepSeconds(1.2);
        else
            AdMediation::Client()->CloseShowing();
        harness.StepFrames(3);
        EXPECT_EQ(Status(Section(AdType::Rewarded)), c.expected);
        harness.StepSeconds(1);  // the next one loads
    }
}

TEST_F(AdsPanel, AnInterstitialShowsItsNetworkOnceClosedAndFailedShowsSayWhy) {
    HiddenMenuAdsExtension::OnCreateMenu(content, 0);
    Press("Interstitial");
    EXPECT_EQ(Status(Section(AdType::Interstitial)), "Visible");
    AdMediation::Client()->CloseShowing();
    harness.StepFrames(3);
    EXPECT_EQ(Status(Section(AdType::Interstitial)), "Completed");
    EXPECT_EQ(Section(AdType::Interstitial).lastAdNetwork.Get()->text,
              "Last Interstitial: " + AdsManager::GetInfoLastActiveAd(AdType::Interstitial));

    harness.StepSeconds(1);
    AdMediation::script().showError = "nothing to show";
    int managerHeard = 0;
    // InterstitialFailedHandler raises the closed event as well, which is why a failed show is
    // counted here.
    AdsManager::OnInterstitialClosed() += Engine::Action([&] { ++managerHeard; });
    Press("Interstitial");
    harness.StepFrames(2);
    EXPECT_EQ(Status(Section(AdType::Interstitial)), "Show failed: nothing to show");
    EXPECT_GE(managerHeard, 1) << "the manager still hears the failure beside the panel";

    // The handle is taken while the panel is open, since Section cannot be used after
    // OnClosedMenu.
    Engine::Handle<Engine::Text> status = Section(AdType::Interstitial).adStatus;
    HiddenMenuAdsExtension::OnClosedMenu();
    // Calls the client's callback directly. A panel still listening would turn the text into "Show
    // failed: after".
    AdMediation::Client()->OnInterstitialFailedToShow("after");
    ASSERT_NE(status.Get(), nullptr);
    EXPECT_EQ(status.Get()->text, "Show failed: nothing to show")
        << "the manager's listener is given back on close";
}

TEST_F(AdsPanel, MovingTheBannerToTheTopLeavesRoomAtTheTop) {
    // Set before the panel is built, so that the starting anchors are those of a bottom banner.
    AdsManager::SetBannerPosition(AdPosition::BottomCenter);
    HiddenMenuAdsExtension::OnCreateMenu(content, 0);
    EXPECT_FLOAT_EQ(viewRect->anchorMin.y, 0.17f);
    EXPECT_FLOAT_EQ(viewRect->anchorMax.y, 1);
    Press("Ad Bot|Top");
    EXPECT_EQ(AdsManager::GetAdPos(), AdPosition::TopCenter);
    // The reserved 0.17 moves from the lower edge to the upper one: 1 - 0.17 = 0.83.
    EXPECT_FLOAT_EQ(viewRect->anchorMin.y, 0);
    EXPECT_FLOAT_EQ(viewRect->anchorMax.y, 0.83f);
    // Changes the horizontal part alone, so the banner stays at the top and goes from TopCenter to
    // TopRight.
    Press("Ad Right");
    EXPECT_EQ(AdsManager::GetAdPos(), AdPosition::TopRight);
}

TEST_F(AdsPanel, TheDebugToggleAndTheInformationLine) {
    AdMediation::settings().debugMode = false;
    AdMediation::settings().consent = Engine::Mediation::ConsentStatus::Accepted;
    RectTransform* row = Kormo::CanvasConstructor::AddHorizontal(content);
    HiddenMenuAdsExtension::AddDebugModeToggle(row);
    auto* toggle = row->gameObject()->GetComponentInChildren<Engine::Toggle>();
    ASSERT_NE(toggle, nullptr);
    EXPECT_FALSE(toggle->isOn());
    // One flip must reach two places: the mediation settings and the ADS channel of the debug log.
    toggle->SetIsOn(true);
    EXPECT_TRUE(AdMediation::settings().debugMode);
    EXPECT_TRUE(Kormo::Utility::KormoDebugExtensions::IsEnabled(Kormo::Utility::KormoDebug::ADS));

    std::string info;
    // No panel was opened in this test, so the delay reads 45 and not the 0 that an open panel
    // sets.
    HiddenMenuAdsExtension::AddAdsInfo(info);
    EXPECT_EQ(info, std::string(Engine::Mediation::MediationDevtools::kServiceName) + ": <b>" +
                        std::string(Engine::Mediation::MediationDevtools::kVersion) +
                        "</b>|Audience:<b>Children</b>|Inter delay:<b>45</b>|Banner refresh:<b>30</b>"
                        "|Consent:<b>Accepted</b>\n");
}

TEST_F(AdsPanel, APanelWhoseMenuNeverClosedGivesTheIntervalBack) {
    HiddenMenuAdsExtension::OnCreateMenu(content, 0);
    // Destroys the panel's object without OnClosedMenu, so the interval has to be restored by the
    // destruction itself. The checks wait a frame for that to happen.
    Engine::Object::Destroy(HiddenMenuAdsExtension::instance()->adsObject());
    harness.StepFrames(1);
    EXPECT_EQ(HiddenMenuAdsExtension::instance(), nullptr);
    EXPECT_EQ(AdMediation::script().interstitialInterval, 45);
}

// Needs the registrations but no manager or canvas, so it boots by itself without the fixture.
TEST(AdsPanelRegistration, TheFourContributionsWithTheirKindsAndPriorities) {
    Kormo::Testing::TestBoot boot{Boot()};
    using Kind = Kormo::Utility::HiddenMenuExtension;
    struct Expected {
        const char* method;
        Kind kind;
        int priority;
    };
    for (const Expected e :
         {Expected{"AddDebugModeToggle", Kind::Utility, 0}, Expected{"AddAdsInfo", Kind::BuildInfo, 100},
          Expected{"OnCreateMenu", Kind::GUIBlock, -100}, Expected{"OnClosedMenu", Kind::OnClosed, 0}}) {
        bool found = false;
        // Method, kind and priority must agree within one entry; a right kind in one entry and a
        // right priority in another do not add up to a match.
        for (const auto& entry : Kormo::Utility::HiddenMenuExtensions::Sorted())
            found = found ||
                    (entry.className == "Kormo.ADS.HiddenMenuAdsExtension" && entry.methodName == e.method &&
                     entry.marker.type == e.kind && entry.marker.priority == e.priority);
        EXPECT_TRUE(found) << e.method;
    }
}

}  // namespace
