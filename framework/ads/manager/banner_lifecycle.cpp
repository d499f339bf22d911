// The banner rule, the banner listeners and the game's rule behind banner_lifecycle.h.
#include "framework/ads/manager/banner_lifecycle.h"

#include <exception>
#include <typeinfo>

#include "engine/core/fields.h"
#include "engine/core/scene.h"
#include "engine/platform/platform.h"
#include "framework/core/awake_static.h"
#include "framework/core/debug.h"
#include "framework/core/editor_bridge.h"
#include "framework/utility/screen.h"

namespace Kormo::ADS::Core {

using Utility::KormoDebug;
using Utility::KormoDebugExtensions;

namespace {

// Decides whether the small banner is shown and where, and tells scene components about it. Fade
// callbacks and API commands change the rule's state; RestoreImpression turns that state and the
// active scene into a hide, or into a position followed by a show. A show goes through the ordered
// views, whose answer in OnVisibilityChanged switches the manager's banner view, while a hide
// switches it off directly. The listeners hear the manager's events and read the banner's size and
// position back from it. A rule can show the banner only while the manager holds it as the current
// one.
void Log(std::string_view message) {
    KormoDebugExtensions::Log(KormoDebug::ADS, message);
}

std::string PositionName(AdPosition position) {
    return std::string(Engine::Mediation::Name(position));
}

std::string ActiveSceneName() {
    return Engine::SceneManager::GetActiveScene().name();
}

}  // namespace

// Takes over from the previous rule, which leaves each registry before this one enters it. The
// state is copied before AddView because OnVisibilityChanged ignores answers while shouldVisible
// is false and repeats of visibleNow. GetVisibleOrder is called during base construction, so it
// gives this class's own value here, not a derived one.
BaseBannerLifecycle::BaseBannerLifecycle(BaseBannerLifecycle* previous) {
    positionByAPI = AdPosition::Undefined;
    if (previous) {
        if (previous->isFadeReceiver_) {
            ServiceFade::RemoveReceiver(previous);
            previous->isFadeReceiver_ = false;
        }
        visibleNow = previous->visibleNow;
        shouldVisible = previous->shouldVisible;
        visibleByAPI = previous->visibleByAPI;
        positionByAPI = previous->positionByAPI;
        screenIsFaded = previous->screenIsFaded;
        // The banner keeps its place in the ordered views under its new rule.
        if (previous->inOrderedViews_) {
            OrderedViewsManager::RemoveView(previous);
            previous->inOrderedViews_ = false;
            OrderedViewsManager::AddView(this, GetVisibleOrder());
            inOrderedViews_ = true;
        }
    }
    ServiceFade::AddReceiver(this);
    isFadeReceiver_ = true;
}

// A rule that was taken over has both flags cleared, so destroying it leaves its successor's
// registrations alone.
BaseBannerLifecycle::~BaseBannerLifecycle() {
    if (isFadeReceiver_) ServiceFade::RemoveReceiver(this);
    if (inOrderedViews_) OrderedViewsManager::RemoveView(this);
}

bool BaseBannerLifecycle::Equals(const IFadeCallbackReceiver& other) const {
    return typeid(*this) == typeid(other);
}

bool BaseBannerLifecycle::IsVisibleOnScene(const std::string& /*scene_name*/) {
    return true;
}

AdPosition BaseBannerLifecycle::GetPositionOnScene(const std::string& /*scene_name*/) {
    return AdPosition::BottomCenter;
}

void BaseBannerLifecycle::OnPositionChanged(AdPosition /*position*/) {}

// During a fade only the override is stored, and RestoreImpression applies it once the screen is
// visible. The override is cleared when darkening begins, so one set while the screen is dark
// carries into the next scene.
void BaseBannerLifecycle::Show() {
    visibleByAPI = 1;
    Log("Force show banner until end of scene");
    if (!screenIsFaded) ShowInternal();
}

void BaseBannerLifecycle::Hide() {
    visibleByAPI = 2;
    Log("Force hide banner until end of scene");
    if (!screenIsFaded) HideInternal();
}

void BaseBannerLifecycle::SetPositionInternal(AdPosition position) {
    positionByAPI = position;
    Log("Force change banner position to " + PositionName(position) + " until end of scene");
    if (!screenIsFaded) SetPositionNative(position);
}

// While the screen is faded this only drops the overrides, since RestoreImpression then returns at
// once.
void BaseBannerLifecycle::RefreshForCurrentScene() {
    visibleByAPI = 0;
    positionByAPI = AdPosition::Undefined;
    RestoreImpression();
}

// A forced state wins over the scene: with visibleByAPI at 1 the answer is true even on InitScene,
// with 2 it is false everywhere. With 0, InitScene is refused before IsVisibleOnScene is asked, so
// an override of that method cannot allow it.
bool BaseBannerLifecycle::IsVisible(const std::string& onScene) {
    if (visibleByAPI == 1) return true;
    if (visibleByAPI == 0 && onScene != "InitScene" && IsVisibleOnScene(onScene)) return true;
    if (visibleByAPI != 0)
        Log("Banner not visible: lifecycle is overridden until end of scene.");
    else
        Log("Banner not visible: Scene " + onScene + " in lifecycle black list");
    return false;
}

// The API position comes first, then the scene's. With an empty scene name the manager's present
// position is kept.
AdPosition BaseBannerLifecycle::GetPosition(const std::string& onScene) {
    if (positionByAPI != AdPosition::Undefined) return positionByAPI;
    if (!onScene.empty()) return GetPositionOnScene(onScene);
    return AdsManager::GetAdPos();
}

void BaseBannerLifecycle::RestoreImpression() {
    if (screenIsFaded) return;
    const std::string scene = ActiveSceneName();
    if (!IsVisible(scene)) {
        HideInternal();
        return;
    }
    const AdPosition position = GetPosition(scene);
    Log("Banner can be visible with position " + PositionName(position));
    // The position is set before the show, so the banner does not appear at its old place first.
    SetPositionNative(position);
    ShowInternal();
}

void BaseBannerLifecycle::SetPositionNative(AdPosition position) {
    if (auto* view = AdsManager::banner()) view->SetPosition(position);
    // An exception from an override of OnPositionChanged is logged here; otherwise it would skip
    // the ShowInternal that follows in RestoreImpression.
    try {
        OnPositionChanged(position);
    } catch (const std::exception& e) {
        KormoDebugExtensions::Exception(KormoDebug::ADS, "On position changed", e);
    }
}

// shouldVisible records the wish even when showing is not allowed now. It must be true before
// AddView, or the immediate answer would be dropped.
void BaseBannerLifecycle::ShowInternal() {
    shouldVisible = true;
    if (!IsAllowedToShow()) return;
    // The ordered views answer at once through OnVisibilityChanged.
    inOrderedViews_ = true;
    OrderedViewsManager::AddView(this, GetVisibleOrder());
}

// The flags are cleared before RemoveView, so a visibility call arriving during the removal is
// ignored and cannot switch the banner back on.
void BaseBannerLifecycle::HideInternal() {
    visibleNow = false;
    shouldVisible = false;
    if (inOrderedViews_) {
        inOrderedViews_ = false;
        OrderedViewsManager::RemoveView(this);
    }
    AdsManager::SetBannerActiveInternal(false);
}

bool BaseBannerLifecycle::IsAllowedToShow() {
    BaseBannerLifecycle* rule = AdsManager::smallBannerLifecycle();
    if (!rule) {
        KormoDebugExtensions::Warning(KormoDebug::ADS, "Banner not visible: Banner Lifecycle not found");
        return false;
    }
    // A rule that has been replaced, or is not yet installed in the manager, must not touch the
    // shared banner view.
    if (rule != this) return false;
    if (!Engine::Platform::IsMobile() && !Utility::EditorBridge::isEditor) {
        Log("Banner not visible: unsupported platform");
        return false;
    }
    if (!AdsManager::banner()) {
        Log("Banner not visible: banner view not created yet");
        return false;
    }
    if ((AdsInterop::enabledAds() & AdTypeFlags::Small) == AdTypeFlags::None) {
        Log("Banner not visible: manager disabled");
        return false;
    }
    return true;
}

// Answers are ignored once the rule no longer wants the banner, and repeats are dropped so that
// the manager is not switched twice. Without a view visibleNow stays as it was, so the same answer
// can still take effect later.
void BaseBannerLifecycle::OnVisibilityChanged(bool visible) {
    if (!shouldVisible || visible == visibleNow) return;
    if (!AdsManager::banner()) {
        KormoDebugExtensions::Warning(KormoDebug::ADS, "Banner requested but its view does not exist yet");
        return;
    }
    visibleNow = visible;
    if (!visible) Log("Banner not visible: found view with higher order");
    AdsManager::SetBannerActiveInternal(visible);
}

// Clears the overrides of the scene being left. screenIsFaded then holds back API commands and
// RestoreImpression until the screen is fully visible again.
void BaseBannerLifecycle::OnScreenBeganToGetDark() {
    visibleByAPI = 0;
    screenIsFaded = true;
    positionByAPI = AdPosition::Undefined;
    const AdPosition onFade = GetPositionOnScreenFade();
    if (onFade == AdPosition::Undefined) {
        Log("Banner Hidden on screen began to get dark");
        HideInternal();
        return;
    }
    // A rule with a fade position drives the view directly, without the ordered views, so
    // visibleNow and shouldVisible keep their values.
    if (IsAllowedToShow()) {
        if (auto* view = AdsManager::banner()) view->SetPosition(onFade);
        AdsManager::SetBannerActiveInternal(true);
    }
}

void BaseBannerLifecycle::OnScreenBecameFullyVisible() {
    // The flag has to drop first, because RestoreImpression does nothing while it is set.
    screenIsFaded = false;
    RestoreImpression();
}

SmallBannerAdLifecycle::SmallBannerAdLifecycle() : BaseBannerLifecycle(AdsManager::smallBannerLifecycle()) {}

// ---- Banner listeners -----------------------------------------------------------------------

Engine::Vector2 BannerListener::AnchorOf(AdPosition position) {
    switch (position) {
        case AdPosition::TopCenter:
            return {0.5f, 1};
        case AdPosition::TopLeft:
            return {0, 1};
        case AdPosition::TopRight:
            return {1, 1};
        case AdPosition::BottomCenter:
            return {0.5f, 0};
        case AdPosition::BottomLeft:
            return {0, 0};
        case AdPosition::BottomRight:
            return {1, 0};
        // Has no anchor of its own and falls through to (0, 0), the same value as BottomLeft.
        case AdPosition::Undefined:
            break;
    }
    return {0, 0};
}

void BannerListener::BannerUpdated(Engine::Vector2 /*sz*/, Engine::Vector2 /*anchor*/) {}

// Reads everything from the manager and takes no event data, so one method can serve the shown,
// hidden and enabled-formats events alike.
void BannerListener::Report() {
    if (AdsManager::GetBannerVisible())
        BannerUpdated(AdsManager::GetBannerSizeInPX(), AnchorOf(AdsManager::GetAdPos()));
    else
        BannerUpdated({0, 0}, {0.5f, 0});
}

void BannerListener::OnAdsEnabled(bool /*enabled*/) {
    Report();
}

// Reports before subscribing, so a component enabled while the banner is already up does not wait
// for the next event to learn of it.
void BannerListener::OnEnable() {
    Report();
    AdsManager::OnAdsEnabled() += AdsManager::FlagCallback(this, &BannerListener::OnAdsEnabled);
    AdsManager::OnBannerHidden() += Engine::Action(this, &BannerListener::Report);
    AdsManager::OnBannerShown() += Engine::Action(this, &BannerListener::Report);
}

// Must mirror OnEnable: a subscription left behind would keep calling a disabled component.
void BannerListener::OnDisable() {
    AdsManager::OnAdsEnabled() -= AdsManager::FlagCallback(this, &BannerListener::OnAdsEnabled);
    AdsManager::OnBannerHidden() -= Engine::Action(this, &BannerListener::Report);
    AdsManager::OnBannerShown() -= Engine::Action(this, &BannerListener::Report);
}

void BannerPannelCollider::VisitFields(Engine::FieldVisitor& v) {
    v.Field("margin", margin);
    v.Field("collider2d", collider2d);
    v.Field("mainCamera", mainCamera);
}

// References already set are kept; only empty ones are looked up.
void BannerPannelCollider::Awake() {
    if (!collider2d.Get())
        collider2d = Engine::Handle<Engine::BoxCollider2D>(GetComponent<Engine::BoxCollider2D>());
    if (!mainCamera.Get()) mainCamera = Engine::Handle<Engine::Camera>(GetScreen::FindCamera());
}

void BannerPannelCollider::BannerUpdated(Engine::Vector2 sz, Engine::Vector2 anchor) {
    Engine::BoxCollider2D* box = collider2d.Get();
    if (!box) return;
    float w = 0, h = 0;
    Engine::Vector3 anchorPoint{0, 0, 0};
    // Subtracting the world point of pixel (0, 0) removes the camera's own position and leaves a
    // pure size. Without a camera the box shrinks to zero size at the world origin.
    if (Engine::Camera* camera = mainCamera.Get()) {
        const Engine::Vector3 origin = camera->ScreenToWorldPoint({0, 0, 0});
        const Engine::Vector3 size = camera->ScreenToWorldPoint({sz.x, sz.y, 0});
        w = size.x - origin.x;
        h = size.y - origin.y;
        anchorPoint =
            camera->ScreenToWorldPoint({anchor.x * static_cast<float>(Engine::Platform::ScreenWidth()),
                                        anchor.y * static_cast<float>(Engine::Platform::ScreenHeight()), 0});
    }
    // Both sides grow by the same amount, taken from the height: w = 6, h = 1 and margin 0.2 give
    // 6.2 by 1.2, or 0.1 beyond each edge.
    box->size = {w + h * margin, h + h * margin};
    // Moves the box from the anchor point towards the inside of the screen. With w = 6 and h = 1,
    // bottom centre (0.5, 0) gives (0, 0.5) and top right (1, 1) gives (-3, -0.5).
    box->offset = {(1 - 2 * anchor.x) * w / 2, (1 - 2 * anchor.y) * h / 2};
    transform()->SetPosition({anchorPoint.x, anchorPoint.y, 0});
}

}  // namespace Kormo::ADS::Core

namespace Kormo::ADS {

void SmallBannerLifecycle::StaticAwake() {
    AwakeStatic::Done(typeid(SmallBannerLifecycle));
    // The new rule is fully constructed before the manager receives it, so its constructor still
    // finds the old rule there and can take over its state.
    AdsManager::SetBannerLifecycle(std::make_unique<SmallBannerLifecycle>());
}

// Consulted only when no override is active, so a forced Show still puts the banner on a listed
// scene.
bool SmallBannerLifecycle::IsVisibleOnScene(const std::string& scene_name) {
    if (not_allowed_scenes.contains(scene_name)) return false;
    return Core::SmallBannerAdLifecycle::IsVisibleOnScene(scene_name);
}

}  // namespace Kormo::ADS
