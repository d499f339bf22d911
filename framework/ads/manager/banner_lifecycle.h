// When the small banner may be seen, and where. The banner rule follows the full-screen fade
// (hidden while the screen darkens for a transition, shown again by the next scene's rule)
// and the ordered views (its order is the lowest, so any dialog or panel above it hides it
// until the last one closes); the API can force it shown, hidden or moved until the screen
// next darkens. Scene components follow the banner to keep clear of it or block touches
// under it. All log lines go to the ADS channel. Main thread only.
#pragma once

#include <limits>
#include <set>
#include <string>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/physics/physics2d.h"
#include "engine/render/camera.h"
#include "framework/ads/manager/ads_manager.h"
#include "framework/scenes/service_fade.h"
#include "framework/utility/ordered_views.h"

namespace Kormo::ADS::Core {

class BaseBannerLifecycle : public IFadeCallbackReceiver, public IOrderedView {
public:
    // Without a previous rule a fresh one; with one, takes over its state and its place
    // among the fade receivers (the manager takes the new rule with SetBannerLifecycle).
    explicit BaseBannerLifecycle(BaseBannerLifecycle* previous = nullptr);
    ~BaseBannerLifecycle() override;
    BaseBannerLifecycle(const BaseBannerLifecycle&) = delete;
    BaseBannerLifecycle& operator=(const BaseBannerLifecycle&) = delete;

    // Two rules are equal when they are of the same class: one fade receiver per class.
    bool Equals(const IFadeCallbackReceiver& other) const override;
    void OnScreenBeganToGetDark() override;
    void OnScreenBecameFullyVisible() override;
    void OnVisibilityChanged(bool visible) override;

    virtual bool IsVisibleOnScene(const std::string& scene_name);
    virtual int GetVisibleOrder() { return std::numeric_limits<int>::min(); }
    virtual AdPosition GetPositionOnScene(const std::string& scene_name);
    // Undefined: hidden during fades.
    virtual AdPosition GetPositionOnScreenFade() { return AdPosition::Undefined; }
    virtual void OnPositionChanged(AdPosition position);

    // Forced shown / hidden / moved until the screen next begins to darken.
    void Show();
    void Hide();
    void SetPositionInternal(AdPosition position);
    // Drops the overrides and applies the active scene's rule.
    void RefreshForCurrentScene();
    // Applies the rule for the active scene (nothing while the screen is faded).
    void RestoreImpression();
    bool IsVisible() const { return visibleNow; }
    bool IsVisible(const std::string& onScene);
    AdPosition GetPosition(const std::string& onScene);

    // The state, for tools and tests. visibleByAPI: 0 the scene rule, 1 forced shown,
    // 2 forced hidden.
    std::uint8_t visibleByAPI = 0;
    AdPosition positionByAPI = AdPosition::Undefined;
    bool visibleNow = false;
    bool shouldVisible = false;
    bool screenIsFaded = false;

private:
    void SetPositionNative(AdPosition position);
    void ShowInternal();
    void HideInternal();
    bool IsAllowedToShow();

    bool isFadeReceiver_ = false;
    bool inOrderedViews_ = false;
};

// The default rule; adds nothing.
class SmallBannerAdLifecycle : public BaseBannerLifecycle {
public:
    // With the advertising manager's current rule as the previous one.
    SmallBannerAdLifecycle();
    explicit SmallBannerAdLifecycle(BaseBannerLifecycle* previous) : BaseBannerLifecycle(previous) {}
};

// A scene component that hears the banner: once when enabled, then on every change of the
// banner's visibility or of the enabled formats until disabled.
class BannerListener : public Engine::Component {
    ENGINE_COMPONENT(BannerListener)
public:
    // `sz` the banner's size in pixels (zero when hidden), `anchor` the anchor of its
    // position ((0.5, 0) when hidden).
    virtual void BannerUpdated(Engine::Vector2 sz, Engine::Vector2 anchor);
    void OnEnable() override;
    void OnDisable() override;

    // The anchor (x, y) of a banner position: top centre (0.5, 1) ... bottom right (1, 0).
    static Engine::Vector2 AnchorOf(AdPosition position);

private:
    void Report();
    void OnAdsEnabled(bool enabled);
};

// Keeps a 2D box collider over the banner so that taps on the banner area do not reach the
// game objects under it.
class BannerPannelCollider : public BannerListener {
    ENGINE_COMPONENT(BannerPannelCollider)
public:
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void Awake() override;
    void BannerUpdated(Engine::Vector2 sz, Engine::Vector2 anchor) override;

    // A share of the banner's height added to both sides' totals.
    float margin = 0.2f;
    Engine::Handle<Engine::BoxCollider2D> collider2d;
    Engine::Handle<Engine::Camera> mainCamera;
};

}  // namespace Kormo::ADS::Core

namespace Kormo::ADS {

// The game's rule: no banner on the rate-me scene.
class SmallBannerLifecycle : public Core::SmallBannerAdLifecycle {
public:
    // Start-up hook after the first scene: replaces the default rule, inheriting its state.
    static void StaticAwake();
    bool IsVisibleOnScene(const std::string& scene_name) override;

    std::set<std::string> not_allowed_scenes{"RateMeScene"};
};

}  // namespace Kormo::ADS
