// The advertising tools of the developer menu: a "Debug Ads" toggle in the tool row, a line
// of the mediation service's settings in the build information, and a block with a section
// per format (interstitial, rewarded, banner) that shows whether it is loaded, what happened
// to the last one and which network served it, with buttons to show each format, controls
// to show, hide and move the banner, the service's debugger per manager and its integration
// check. While the menu is open the service keeps no interval between interstitials; closing
// the menu restores it. Main thread only.
//
// The stand-in of the service reports shows, closes, completions, failed shows and the
// banner's impressions and failures; a format's load state is read from the manager every
// frame (the stand-in reports no loads and no failed loads, and no clicks).
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/delegate.h"
#include "engine/core/object.h"
#include "engine/core/runtime.h"
#include "engine/platform/ad_mediation.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "framework/core/canvas_constructor.h"
#include "framework/devtools/hidden_information.h"

namespace Kormo::ADS {

class HiddenMenuAdsExtension : public CanvasConstructor {
public:
    using AdType = Engine::Mediation::AdType;

    // Its entry in the framework's module table: Runtime::Reset forgets the panel (it goes
    // with its object) and resets the service's developer facilities.
    static Engine::ModuleDef Module();

    static constexpr float kTitleHeight = 32;
    static constexpr float kRowHeight = 75;
    static constexpr float kLastNetworkHeight = 32;
    static constexpr float kLastNetworkStep = 42;
    // The share of the screen kept free for the banner while the menu is open.
    static constexpr float kBannerRoom = 0.17f;
    // Seconds of game time from closing to the banner's refresh for the scene.
    static constexpr float kBannerRefreshDelay = 1.f;

    struct AdFormat {
        AdType type = AdType::Banner;
        bool completeCalled = false;
        Engine::Handle<Engine::Text> adStatus;
        Engine::Handle<Engine::Text> lastAdNetwork;
        Engine::Handle<Engine::Text> adReadyInfo;
        // The load state last shown, so the frame's check writes only changes.
        bool shownReady = false;

        void SetStatus(const std::string& text);
        void SetReady(const std::string& text);
        // "Last " + type + ": " + what the manager remembers, or "... information not found".
        void UpdateLastInfo();
    };

    // The developer menu's contributions.
    static void AddDebugModeToggle(Engine::RectTransform* parent);
    static void AddAdsInfo(std::string& infoBuilder);
    static float OnCreateMenu(Engine::RectTransform* parent, float contentHeight);
    static void OnClosedMenu();
    // Registers them (from the module's type registration).
    static void RegisterHiddenMenuContributions();

    // The panel of the open menu, or null. It belongs to its object "ads" in the menu scene;
    // when that goes without the menu closing, the panel still gives back what it changed.
    static HiddenMenuAdsExtension* instance();

    explicit HiddenMenuAdsExtension(Engine::RectTransform* content);
    ~HiddenMenuAdsExtension() override;
    Engine::GameObject* adsObject() const;

    Engine::Handle<Engine::RectTransform> contentRect;
    std::shared_ptr<Engine::Mediation::MediationClient> adManager;
    Engine::Handle<Engine::Toggle> bannerDownToggle;
    std::array<AdFormat, 3> adFormats;
    // The service's interval before the menu opened (seconds).
    double interstiitalInterval = 0;

    // Builds the block at `h`; returns the next content height.
    float Build(float h);
    // Restores what opening changed and stops following the service.
    void Close();
    // The frame's check of the load states.
    void RefreshReady();

    AdFormat& format(AdType type) { return adFormats[static_cast<int>(type)]; }

private:
    static bool BannerAtBottom();
    void MakeRoomForBanner(bool bottom);
    float AddSection(AdType type, float h);
    void AddBannerRow(float h);
    void Subscribe();
    void Unsubscribe();

    void Restore();

    static inline Engine::Handle<CanvasWindowHolder> instance_;
    std::vector<std::function<void()>> unsubscribe_;
    bool closed_ = false;
    bool opened_ = false;
};

// Checks the open panel's load states every frame (on the panel's object).
class AdsPanelWatcher : public Engine::Component {
    ENGINE_COMPONENT_NAMED(AdsPanelWatcher, "Kormo.ADS.AdsPanelWatcher")

public:
    void Update() override;
};

// Registers the panel's types and its developer-menu contributions.
void RegisterAdsPanelTypes();

}  // namespace Kormo::ADS
