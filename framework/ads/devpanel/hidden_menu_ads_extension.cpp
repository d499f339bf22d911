// The advertising tools of the developer menu behind hidden_menu_ads_extension.h.
#include "framework/ads/devpanel/hidden_menu_ads_extension.h"

#include <utility>

#include "engine/core/log.h"
#include "engine/core/typeregistry.h"
#include "engine/platform/ad_mediation_devtools.h"
#include "engine/ui/canvas.h"
#include "engine/ui/layout.h"
#include "framework/ads/manager/ads_manager.h"
#include "framework/core/coroutine_handler.h"
#include "framework/core/debug.h"
#include "framework/core/hidden_menu_extension.h"

namespace Kormo::ADS {

using Engine::RectTransform;
using Engine::Mediation::AdMediation;
using Engine::Mediation::MediationDevtools;
using Utility::KormoDebug;
using Utility::KormoDebugExtensions;
using AdType = HiddenMenuAdsExtension::AdType;

namespace {

// Adds an advertising block to the developer menu and undoes its effects when the menu closes.
// OnCreateMenu makes one panel, owned by a holder component on the "ads" object, and Build lays
// out its rows from top to bottom, each step returning the height where the next begins. Subscribe
// then routes the manager's events and the service's callbacks into the status texts, while the
// watcher polls the load states each frame. Every subscription leaves an undo step behind, and
// Close or the destructor runs these steps once, together with restoring the interstitial
// interval.
constexpr Engine::Color kWhite{1, 1, 1, 1};

std::string TypeName(AdType type) {
    return std::string(Engine::Mediation::Name(type));
}

Engine::Text* AddRowText(RectTransform* row) {
    Engine::Text* text = CanvasConstructor::AddText(row, {0, 0}, {1, 1}, 0);
    text->color = kWhite;
    return text;
}

// The position on the other side of the screen: top row + 3, bottom row - 3.
AdPosition OtherSide(AdPosition position) {
    // Position 1 becomes 4 and 4 becomes 1, so the column stays the same. A value above 5 has no
    // opposite and falls back to BottomCenter.
    const int p = static_cast<int>(position);
    if (p <= 2) return static_cast<AdPosition>(p + 3);
    if (p <= 5) return static_cast<AdPosition>(p - 3);
    return AdPosition::BottomCenter;
}

}  // namespace

// ---- One section ------------------------------------------------------------------------

void HiddenMenuAdsExtension::AdFormat::SetStatus(const std::string& text) {
    // The text belongs to the menu's scene and is held by a handle, so a report that finds no text
    // is dropped.
    if (Engine::Text* t = adStatus.Get()) t->text = text;
}

void HiddenMenuAdsExtension::AdFormat::SetReady(const std::string& text) {
    if (Engine::Text* t = adReadyInfo.Get()) t->text = text;
}

void HiddenMenuAdsExtension::AdFormat::UpdateLastInfo() {
    Engine::Text* t = lastAdNetwork.Get();
    if (!t) return;
    const std::string info = AdsManager::GetInfoLastActiveAd(type);
    t->text = info.empty() ? "Last " + TypeName(type) + " information not found"
                           : "Last " + TypeName(type) + ": " + info;
}

// ---- Contributions ----------------------------------------------------------------------

Engine::ModuleDef HiddenMenuAdsExtension::Module() {
    return {.name = "ads.devpanel", .reset = [] {
                // Only the handle is cleared. Close is not called, so no banner refresh is
                // scheduled; the panel's destructor still restores the interval and the listeners.
                instance_ = {};
                MediationDevtools::Reset();
            }};
}

void HiddenMenuAdsExtension::RegisterHiddenMenuContributions() {
    using Utility::HiddenMenuExtensions;
    constexpr std::string_view name = "Kormo.ADS.HiddenMenuAdsExtension";
    // All four contributions are static functions, so they can be registered before any panel
    // exists; OnClosedMenu finds the open one through instance().
    HiddenMenuExtensions::AddUtility(name, "AddDebugModeToggle", 0, AddDebugModeToggle);
    HiddenMenuExtensions::AddBuildInfo(name, "AddAdsInfo", 100, AddAdsInfo);
    HiddenMenuExtensions::AddGUIBlock(name, "OnCreateMenu", -100, OnCreateMenu);
    HiddenMenuExtensions::AddOnClosed(name, "OnClosedMenu", 0, OnClosedMenu);
}

void RegisterAdsPanelTypes() {
    Engine::TypeRegistry::Register<AdsPanelWatcher>();
    HiddenMenuAdsExtension::RegisterHiddenMenuContributions();
}

void HiddenMenuAdsExtension::AddDebugModeToggle(RectTransform* parent) {
    // The toggle starts from the mediation setting alone, but a change writes both the log channel
    // and that setting.
    AddToggle(parent, "Debug Ads", AdMediation::settings().debugMode, [](ChangeToggle*, bool on) {
        KormoDebugExtensions::SetEnabled(KormoDebug::ADS, on);
        AdMediation::settings().debugMode = on;
    });
}

void HiddenMenuAdsExtension::AddAdsInfo(std::string& infoBuilder) {
    // The casts cut off fractions, so 45.9 seconds shows as 45. The interstitial delay is the live
    // value, which Build sets to 0 while a panel is open.
    infoBuilder +=
        std::string(MediationDevtools::kServiceName) + ": <b>" + std::string(MediationDevtools::kVersion) +
        "</b>|Audience:<b>" + std::string(Engine::Mediation::Name(MediationDevtools::taggedAudience())) +
        "</b>|Inter delay:<b>" +
        std::to_string(static_cast<int>(AdMediation::script().interstitialInterval)) +
        "</b>|Banner refresh:<b>" +
        std::to_string(static_cast<int>(MediationDevtools::bannerRefreshInterval())) + "</b>|Consent:<b>" +
        std::string(Engine::Mediation::Name(AdMediation::settings().consent)) + "</b>\n";
}

HiddenMenuAdsExtension* HiddenMenuAdsExtension::instance() {
    CanvasWindowHolder* holder = instance_.Get();
    // The cast holds because OnCreateMenu is the only place that sets instance_, and it puts a
    // HiddenMenuAdsExtension in that holder.
    return holder ? static_cast<HiddenMenuAdsExtension*>(holder->window.get()) : nullptr;
}

float HiddenMenuAdsExtension::OnCreateMenu(RectTransform* parent, float contentHeight) {
    // A panel of a menu that never closed gives back what it took before a new one opens.
    if (HiddenMenuAdsExtension* old = instance()) {
        // Close has to come before the new panel's Build. With an interval of 30, the old panel
        // saved 30 and set 0; without the restore, the new panel would save that 0 as the original
        // value.
        old->Close();
        Engine::Object::Destroy(old->adsObject());
        instance_ = {};
    }
    auto panel = std::make_unique<HiddenMenuAdsExtension>(parent);
    // The raw pointer is taken before ownership moves to the holder, since `panel` is null after
    // the move. From then on the panel lives as long as the holder keeps it.
    HiddenMenuAdsExtension* raw = panel.get();
    auto* holder = raw->adsObject()->AddComponent<CanvasWindowHolder>();
    holder->window = std::move(panel);
    // Set before Build, so that control callbacks looking the panel up through instance() can
    // already find it.
    instance_ = holder;
    return raw->Build(contentHeight);
}

void HiddenMenuAdsExtension::OnClosedMenu() {
    HiddenMenuAdsExtension* panel = instance();
    if (!panel) return;
    panel->Close();
    // The objects are not destroyed here. With the handle empty, the watcher's Update finds no
    // panel and does nothing.
    instance_ = {};
}

// ---- The panel ---------------------------------------------------------------------------

HiddenMenuAdsExtension::HiddenMenuAdsExtension(RectTransform* content)
    : CanvasConstructor("Ads Manager",
                        [] {
                            // Runs while the base class is being constructed, before this class's
                            // own members exist, so it must not touch them. The object made here
                            // is the parent that adsObject() later reaches through baseObject.
                            Engine::GameObject* ads = Engine::GameObject::Create("ads");
                            return ads->EnsureRectTransform();
                        }()),
      contentRect(content) {
    baseObject->transform()->parent()->gameObject()->AddComponent<AdsPanelWatcher>();
    // Slot i holds the type with value i. format() relies on this when it uses the type as an
    // index, so the three types must keep the values 0 to 2.
    for (int i = 0; i < 3; ++i) adFormats[i].type = static_cast<AdType>(i);
}

HiddenMenuAdsExtension::~HiddenMenuAdsExtension() {
    // After Close there is nothing left to undo. Otherwise the panel went away with its object,
    // and only the interval and the listeners are restored, with no call to the manager and no
    // delayed refresh.
    if (closed_) return;
    closed_ = true;
    Restore();
}

Engine::GameObject* HiddenMenuAdsExtension::adsObject() const {
    return baseObject->transform()->parent()->gameObject();
}

void HiddenMenuAdsExtension::Restore() {
    // Until Build has saved the service's interval, the field holds its initial 0, and writing
    // that back would lose the real setting.
    if (opened_) AdMediation::script().interstitialInterval = interstiitalInterval;
    Unsubscribe();
}

bool HiddenMenuAdsExtension::BannerAtBottom() {
    // Uses the same split as OtherSide: 0 to 2 are the top row, higher values the bottom row.
    return static_cast<int>(AdsManager::GetAdPos()) > 2;
}

void HiddenMenuAdsExtension::MakeRoomForBanner(bool bottom) {
    RectTransform* content = contentRect.Get();
    Engine::Transform* view = content ? content->parent() : nullptr;
    auto* viewRect = view ? view->gameObject()->rectTransform() : nullptr;
    if (!viewRect) return;
    // Only the vertical anchors change. A bottom banner gives the view 0.17 to 1, a top banner 0
    // to 0.83. Both ends are written each time, so switching sides also releases the room kept on
    // the other one.
    viewRect->anchorMin = {viewRect->anchorMin.x, bottom ? kBannerRoom : 0.f};
    viewRect->anchorMax = {viewRect->anchorMax.x, bottom ? 1.f : 1.f - kBannerRoom};
}

float HiddenMenuAdsExtension::Build(float h) {
    RectTransform* content = contentRect.Get();
    // Without a content rectangle nothing is built or subscribed, and opened_ stays false, so
    // closing leaves the interval alone.
    if (!content) return h;
    adManager = AdMediation::Client();
    MakeRoomForBanner(BannerAtBottom());

    AddText("- - - ADS - - -", content, kTitleHeight, h)->color = kWhite;
    h += kTitleHeight;

    // Each section takes 75 + 42 = 117, and the banner's extra row makes it 192. Starting from h =
    // 0, the title ends at 32, the sections at 149, 266 and 458, and the tools row at 533.
    for (AdType type : {AdType::Interstitial, AdType::Rewarded, AdType::Banner}) h = AddSection(type, h);

    RectTransform* tools = AddHorizontal(content, kRowHeight, h);
    // The list is local to this method, so each button's callback keeps its own copy of the
    // identifier.
    const std::vector<std::string> managers = MediationDevtools::ManagerIds();
    for (std::size_t i = 0; i < managers.size(); ++i)
        AddButton(tools, "Open Debugger " + std::to_string(i),
                  [id = managers[i]] { MediationDevtools::OpenDebugger(id); });
    AddButton(tools, "ValidateAd", [] { MediationDevtools::ValidateIntegration(); });
    h += kRowHeight;

    // The old interval must be saved before it is overwritten, and opened_ set only afterwards,
    // because Restore takes that flag as proof that the saved value is valid.
    interstiitalInterval = AdMediation::script().interstitialInterval;
    AdMediation::script().interstitialInterval = 0;
    opened_ = true;
    Subscribe();
    return h;
}

float HiddenMenuAdsExtension::AddSection(AdType type, float h) {
    RectTransform* content = contentRect.Get();
    AdFormat& section = format(type);
    RectTransform* row = AddHorizontal(content, kRowHeight, h);
    switch (type) {
        case AdType::Interstitial:
            AddButton(row, "Interstitial", [] {
                AdsManager::ShowInterstitial();
                // Once, when this interstitial closes.
                const auto token = Engine::Action::NewToken();
                // The token identifies this handler, so it can remove itself from inside its own
                // call; the action with the empty body only carries the token for the removal.
                AdsManager::OnInterstitialClosed() += Engine::Action::WithToken(token, [token] {
                    AdsManager::OnInterstitialClosed() -= Engine::Action::WithToken(token, [] {});
                    // The panel is looked up again instead of captured, because the menu may have
                    // closed before the interstitial does.
                    if (HiddenMenuAdsExtension* panel = instance())
                        panel->format(AdType::Interstitial).UpdateLastInfo();
                });
            });
            break;
        case AdType::Rewarded:
            AddButton(row, "Rewarded", [] { AdsManager::ShowRewardedVideoAd(); });
            break;
        case AdType::Banner:
            AddToggle(row, "Banner", AdsManager::GetBannerVisible(), [](ChangeToggle*, bool on) {
                // Acts only when the toggle and the banner disagree, so setting the toggle to the
                // current state does not show or hide the banner again.
                if (on == AdsManager::GetBannerVisible()) return;
                if (on)
                    AdsManager::ShowSmallBanner();
                else
                    AdsManager::HideSmallBanner();
            });
            break;
    }
    section.adReadyInfo = AddRowText(row);
    section.adStatus = AddRowText(row);
    h += kRowHeight;

    if (type == AdType::Banner) {
        AddBannerRow(h);
        h += kRowHeight;
    }

    RectTransform* lineRect = nullptr;
    Engine::GameObject* line =
        AddObject("LastNetwork", content, lineRect, {0, 1, 1, 1}, {0, -h, 0, kLastNetworkHeight}, 0.5f, 1);
    line->AddComponent<Engine::Image>()->color = kBodyColor;
    section.lastAdNetwork = AddText(lineRect, {0, 0}, {1, 1}, 0);
    // The line is 32 high and the step 42, which leaves a gap of 10 before the next section.
    h += kLastNetworkStep;

    if (AdsManager::IsAdReady(type)) {
        section.SetReady("Ready");
        // Recorded together with the text, so the first RefreshReady does not write "Ready" a
        // second time.
        section.shownReady = true;
    }
    section.UpdateLastInfo();
    return h;
}

void HiddenMenuAdsExtension::AddBannerRow(float h) {
    RectTransform* row = AddHorizontal(contentRect.Get(), kRowHeight, h);
    bannerDownToggle = AddToggle(row, "Ad Bot|Top", BannerAtBottom(), [](ChangeToggle*, bool bottom) {
        // Skips the move when the banner is already on the requested side; otherwise OtherSide
        // would send it away from there.
        if (bottom == BannerAtBottom()) return;
        AdsManager::SetBannerPosition(OtherSide(AdsManager::GetAdPos()));
        if (HiddenMenuAdsExtension* panel = instance()) panel->MakeRoomForBanner(bottom);
    });
    const auto place = [this](AdPosition top, AdPosition bottom) {
        return [this, top, bottom] {
            // The side is read at the click, not when the button is built, so the same button
            // follows later changes of the toggle. If the toggle is gone, the top position is
            // used.
            const Engine::Toggle* side = bannerDownToggle.Get();
            AdsManager::SetBannerPosition(side && side->isOn() ? bottom : top);
        };
    };
    AddButton(row, "Ad Left", place(AdPosition::TopLeft, AdPosition::BottomLeft));
    AddButton(row, "Ad Center", place(AdPosition::TopCenter, AdPosition::BottomCenter));
    AddButton(row, "Ad Right", place(AdPosition::TopRight, AdPosition::BottomRight));
}

void HiddenMenuAdsExtension::Subscribe() {
    // Adds a listener and queues its removal. The undo step keeps a copy of the same action for
    // the removal and a reference to the event, so the event must outlive the panel.
    const auto follow = [this](SafeEvent<Engine::Action>& event, std::function<void()> call) {
        Engine::Action action(std::move(call));
        event += action;
        unsubscribe_.push_back([&event, action] { event -= action; });
    };
    const auto shown = [this](AdType type) {
        return [this, type] {
            format(type).SetStatus("Visible");
            // Cleared at every show, so that a completion from an earlier advertisement does not
            // count for this one.
            format(type).completeCalled = false;
        };
    };
    follow(AdsManager::OnBannerShown(), shown(AdType::Banner));
    follow(AdsManager::OnInterstitialShown(), shown(AdType::Interstitial));
    follow(AdsManager::OnRewardedShown(), shown(AdType::Rewarded));
    follow(AdsManager::OnBannerHidden(), [this] { format(AdType::Banner).SetStatus("Completed"); });
    follow(AdsManager::OnInterstitialClosed(),
           [this] { format(AdType::Interstitial).SetStatus("Completed"); });
    follow(AdsManager::OnRewardedComplete(), [this] {
        format(AdType::Rewarded).SetStatus("Completed");
        format(AdType::Rewarded).completeCalled = true;
    });
    follow(AdsManager::OnRewardedClosed(), [this] {
        AdFormat& rewarded = format(AdType::Rewarded);
        // The close handler reads what the completion handler left: shown, completed, closed gives
        // "Reward received", while shown, closed gives "Reward failed".
        rewarded.SetStatus(rewarded.completeCalled ? "Reward received" : "Reward failed");
    });

    // The service's own reports go to the manager's single listeners: the panel listens
    // beside them while it is open and gives them back as they were when it closes.
    if (const auto client = adManager) {
        const auto chainFailure = [this, client](std::function<void(const std::string&)>& slot, AdType type) {
            // The slot holds a single function, so the earlier one is copied, called first by the
            // replacement and put back by the undo step.
            auto previous = slot;
            slot = [this, previous, type](const std::string& error) {
                if (previous) previous(error);
                format(type).SetStatus("Show failed: " + error);
            };
            // The slot is a member of the client, so the reference to it is valid only while the
            // client lives; the undo step checks that before writing.
            std::weak_ptr<Engine::Mediation::MediationClient> weak = client;
            unsubscribe_.push_back([weak, &slot, previous] {
                if (weak.lock()) slot = previous;
            });
        };
        chainFailure(client->OnInterstitialFailedToShow, AdType::Interstitial);
        chainFailure(client->OnRewardedFailedToShow, AdType::Rewarded);
    }
    if (const auto banner = AdMediation::Banner()) {
        // The panel does not keep the banner alive, so the undo step has to allow for a banner
        // that has already gone.
        std::weak_ptr<Engine::Mediation::BannerView> weak = banner;
        auto impression = banner->OnImpression;
        banner->OnImpression = [this, impression](const Engine::Mediation::AdMetaData& meta) {
            if (impression) impression(meta);
            AdFormat& section = format(AdType::Banner);
            section.SetStatus("Visible");
            section.completeCalled = false;
            // Network "N" with creative "7" shows as "N(7)"; without a creative identifier it is
            // just "N".
            if (Engine::Text* line = section.lastAdNetwork.Get())
                line->text = meta.network +
                             (meta.creativeIdentifier.empty() ? "" : "(" + meta.creativeIdentifier + ")");
        };
        auto failed = banner->OnFailed;
        banner->OnFailed = [this, failed](const std::string& error) {
            if (failed) failed(error);
            format(AdType::Banner).SetReady("Failed: " + error);
            // Forgetting the shown state lets the next RefreshReady that finds a banner loaded
            // replace the failure text with "Ready".
            format(AdType::Banner).shownReady = false;
        };
        unsubscribe_.push_back([weak, impression, failed] {
            if (const auto b = weak.lock()) {
                b->OnImpression = impression;
                b->OnFailed = failed;
            }
        });
    }
}

void HiddenMenuAdsExtension::Unsubscribe() {
    // In reverse, so that listeners chained on the same slot come back in order.
    for (auto it = unsubscribe_.rbegin(); it != unsubscribe_.rend(); ++it) (*it)();
    // Emptying the list makes a second call harmless, as no removal or slot restore can run twice.
    unsubscribe_.clear();
}

void HiddenMenuAdsExtension::Close() {
    if (closed_) return;
    // Marks the panel as closed before anything else, so that a repeated Close, or the destructor
    // later on, does not restore again over newer settings.
    closed_ = true;
    Restore();
    AdsManager::ResetLastInterstitialTime();
    // The delayed call captures nothing from the panel, which may be destroyed before the delay
    // ends.
    DelayedCallHandler::DelayedCallScaled([] { AdsManager::RefreshSmallBannerForCurrentScene(); },
                                          kBannerRefreshDelay);
}

void HiddenMenuAdsExtension::RefreshReady() {
    for (AdFormat& section : adFormats) {
        const bool ready = AdsManager::IsAdReady(section.type);
        // Writes only on the change from not loaded to loaded. When a format stops being loaded,
        // the text stays as it was, but shownReady drops to false, so the next load writes "Ready"
        // again.
        if (ready && !section.shownReady) section.SetReady("Ready");
        section.shownReady = ready;
    }
}

void AdsPanelWatcher::Update() {
    // Asks for the current panel each frame instead of keeping a pointer, so the watcher does
    // nothing once the menu has closed.
    if (HiddenMenuAdsExtension* panel = HiddenMenuAdsExtension::instance()) panel->RefreshReady();
}

}  // namespace Kormo::ADS
