// The placeholders of the advertising stand-in behind ads_stand_in_view.h.
#include "framework/ads/manager/ads_stand_in_view.h"

#include "engine/core/object.h"
#include "engine/platform/platform.h"
#include "engine/ui/canvas.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "framework/core/canvas_constructor.h"

namespace Kormo::ADS::Core {

namespace {

using Engine::GameObject;
using Engine::Handle;
using Engine::RectTransform;

struct Views {
    Handle<GameObject> root;
    Handle<GameObject> strip;
    Handle<RectTransform> stripRect;
    Handle<GameObject> panel;
    Handle<Engine::Text> panelText;
};

Views& V() {
    static Views views;
    return views;
}

Engine::Image* AddPlate(GameObject* object, Engine::Color color) {
    auto* image = object->AddComponent<Engine::Image>();
    image->color = color;
    return image;
}

// Leaves both placeholders inactive, so what is seen depends only on the SetActive calls that
// Refresh makes afterwards.
void Build() {
    Views& v = V();
    RectTransform* canvasRect = nullptr;
    Engine::Canvas* canvas = CanvasConstructor::CreateCanvas(
        AdsStandInView::kCanvasName, Engine::RenderMode::ScreenSpaceOverlay, canvasRect);
    canvas->sortingOrder = AdsStandInView::kSortingOrder;
    GameObject* root = canvas->gameObject();
    // The canvas has to outlive scene changes, since the handles in V() are filled only here.
    GameObject::DontDestroyOnLoad(root);
    v.root = Handle<GameObject>(root);

    RectTransform* stripRect = nullptr;
    GameObject* strip = CanvasConstructor::AddObject("BannerPlaceholder", canvasRect, stripRect);
    stripRect->sizeDelta = {0, 0};
    // The strip takes the taps on it, as a real banner does.
    AddPlate(strip, {1.0f, 0.93f, 0.55f, 1});
    Engine::Text* stripText = CanvasConstructor::AddText(stripRect, {0, 0}, {1, 1}, 0);
    stripText->text = "AD - placeholder";
    v.strip = Handle<GameObject>(strip);
    v.stripRect = Handle<RectTransform>(stripRect);

    RectTransform* panelRect = nullptr;
    GameObject* panel = CanvasConstructor::AddObject("FullscreenPlaceholder", canvasRect, panelRect);
    panelRect->anchorMin = {0, 0};
    panelRect->anchorMax = {1, 1};
    panelRect->sizeDelta = {0, 0};
    AddPlate(panel, {0.16f, 0.22f, 0.40f, 1});
    Engine::Text* text = CanvasConstructor::AddText(panelRect, {0.1f, 0.35f}, {0.9f, 0.75f}, 0);
    text->color = Engine::Color::White();
    v.panelText = Handle<Engine::Text>(text);
    // The client is looked up at each press and not captured, so the button holds no pointer to it
    // and a press without a client does nothing.
    Engine::Button* close = CanvasConstructor::AddButton(panelRect, "X  Close", [] {
        if (auto client = Engine::Mediation::AdMediation::Client()) client->CloseShowing();
    });
    auto* closeRect = close->gameObject()->GetComponent<RectTransform>();
    closeRect->anchorMin = {0.8f, 0.82f};
    closeRect->anchorMax = {0.97f, 0.95f};
    closeRect->sizeDelta = {0, 0};
    v.panel = Handle<GameObject>(panel);
    strip->SetActive(false);
    panel->SetActive(false);
}

}  // namespace

void AdsStandInView::Refresh(Engine::Mediation::MediationClient* client,
                             Engine::Mediation::BannerView* banner) {
    const bool bannerOn = banner && banner->IsShowing();
    const bool fullscreenOn = client && client->Showing().has_value();
    Views& v = V();
    // The handle reads null before the first build and again if the canvas was destroyed, so both
    // cases lead to a build, but only when there is something to show.
    if (!v.root.Get()) {
        if (!bannerOn && !fullscreenOn) return;
        Build();
    }
    // Anchors are fractions of the screen and sizeDelta is zero, so the strip fills exactly the
    // banner's pixels. On a 1000 by 2000 screen a rect at (100, 0) of 800 by 100 gives anchors
    // (0.1, 0) and (0.9, 0.05). A zero screen size keeps the previous anchors and avoids the
    // division.
    if (RectTransform* rect = v.stripRect.Get(); rect && banner) {
        const float sw = static_cast<float>(Engine::Platform::ScreenWidth());
        const float sh = static_cast<float>(Engine::Platform::ScreenHeight());
        const Engine::Rect r = banner->RectInPixels();
        if (sw > 0 && sh > 0) {
            rect->anchorMin = {r.x / sw, r.y / sh};
            rect->anchorMax = {(r.x + r.width) / sw, (r.y + r.height) / sh};
        }
    }
    if (GameObject* strip = v.strip.Get()) strip->SetActive(bannerOn);
    if (Engine::Text* text = v.panelText.Get(); text && fullscreenOn) {
        // fullscreenOn has already established that the client exists and that Showing() holds a
        // value.
        text->text = *client->Showing() == Engine::Mediation::AdType::Rewarded
                         ? "REWARDED VIDEO\nplaceholder - no real ad"
                         : "ADVERTISEMENT\nplaceholder - no real ad";
    }
    if (GameObject* panel = v.panel.Get()) panel->SetActive(fullscreenOn);
}

}  // namespace Kormo::ADS::Core
