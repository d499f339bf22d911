// The developer menu behind hidden_information.h.
#include "framework/devtools/hidden_information.h"

#include <algorithm>
#include <exception>
#include <typeinfo>
#include <utility>

#include "engine/core/fields.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/core/scene.h"
#include "engine/core/typeregistry.h"
#include "engine/platform/platform.h"
#include "engine/platform/system_info.h"
#include "engine/render/camera.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "framework/core/coroutine_handler.h"
#include "framework/core/debug.h"
#include "framework/core/editor_bridge.h"
#include "framework/core/service_container.h"
#include "framework/core/settings.h"
#include "framework/devtools/access_gate_window.h"
#include "framework/devtools/test_helper.h"
#include "framework/store/in_app_review.h"
#include "framework/utility/const_settings.h"

namespace Kormo {

using Engine::GameObject;
using Engine::RectTransform;
using Utility::HiddenMenuExtension;
using Utility::HiddenMenuExtensions;

namespace {

// The open menu's window holder.
Engine::Handle<CanvasWindowHolder>& CurrentHolder() {
    // Shared by ShowWindow, which fills it, Current, which reads it, and the module reset, which
    // clears it. It does not own the window; the holder component does.
    static Engine::Handle<CanvasWindowHolder> holder;
    return holder;
}

// Gives a window built from code to a holder on its own root object.
template <class W>
W* Keep(std::unique_ptr<W> window, GameObject* root, Engine::Handle<CanvasWindowHolder>* handle = nullptr) {
    // Taken before the move below, after which `window` is null.
    W* raw = window.get();
    auto* holder = root->AddComponent<CanvasWindowHolder>();
    // From here the window's lifetime is that of the root object, so callers may use the returned
    // pointer only while that object exists.
    holder->window = std::move(window);
    if (handle) *handle = holder;
    return raw;
}

int CountLines(const std::string& text) {
    // Counts line ends plus one: "a" gives 1 and "a\nb" gives 2. A final line end would count as
    // one more line, so "a\n" also gives 2; BuildInformationText therefore strips it.
    return text.empty() ? 0 : 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

}  // namespace

Engine::ModuleDef HiddenInformation::Module() {
    return {.name = "devtools.hidden_menu", .reset = [] {
                // Both are statics that outlive a scene, so without this, subscribers and the
                // handle of an earlier run would carry over into the next one.
                onCreateGUI.Clear();
                CurrentHolder() = {};
            }};
}

void RegisterHiddenInformationTypes() {
    Engine::TypeRegistry::Register<HiddenInformation>();
    Engine::TypeRegistry::Register<HiddenMenuScrollbar>();
    Engine::TypeRegistry::Register<CanvasWindowHolder>();
}

void HiddenInformation::VisitFields(Engine::FieldVisitor& visitor) {
    visitor.Field("active", active);
}

void HiddenInformation::Awake() {
    passValue = KormoSettings::settings().hidden_menu_pass_value;
}

void HiddenInformation::OnPointerClick(Engine::PointerEventData& /*data*/) {
    Click();
}

void HiddenInformation::Click() {
    // A tap on an inactive target changes nothing, not even a count already begun; the pending
    // reset still runs out on its own.
    if (!active) return;
    // Only the first tap starts the timer and later ones do not extend it. Taps at 0 s and 7 s
    // belong to one series, while one at 9 s starts a new series.
    if (clicksInRow == 0) {
        // The window runs on game time, so a paused game keeps it open.
        resetClicks_ = DelayedCallHandler::Invoke(
            this,
            [this] {
                clicksInRow = 0;
                // The call has already run, so its handle is dropped and no later Click tries to
                // stop it.
                resetClicks_ = {};
            },
            kClickWindow);
    }
    ++clicksInRow;
    const int limit = Utility::EditorBridge::isEditor ? kClicksToOpenInEditor : kClicksToOpen;
    // With a limit of 5, the fifth tap gives 5 and returns here, while the sixth gives 6 and goes
    // on.
    if (clicksInRow <= limit) return;
    // Left running, this timer would fire during a later series of taps and set its count back to
    // zero.
    CoroutineHandler::Stop(resetClicks_);
    resetClicks_ = {};
    clicksInRow = 0;
    ShowAccessWindow();
}

void HiddenInformation::ShowAccessWindow() {
    const Engine::Scene left = Engine::SceneManager::GetActiveScene();
    // The name is copied while the scene is still loaded, since Close and the gate's "Cancel" need
    // it after the unload. It is empty when there was no valid scene.
    const std::string leftName = left.IsValid() ? left.name() : std::string();

    Engine::Scene menu = Engine::SceneManager::GetSceneByName(kMenuSceneName);
    // An existing menu scene is used again, so opening the menu twice does not create a second
    // one.
    if (!menu.IsValid()) menu = Engine::SceneManager::CreateScene(kMenuSceneName);
    Engine::SceneManager::SetActiveScene(menu);
    // When the menu scene is itself the active one, it must not be unloaded, or the window about
    // to be built would go with it.
    if (left.IsValid() && !(left == menu)) Engine::SceneManager::UnloadSceneAsync(left);

    // The input dispatcher lives in a scene: the one of the scene that was left goes with it.
    const Engine::SceneData* leaving = left.IsValid() && !(left == menu) ? left.data() : nullptr;
    // The unload is asynchronous, so the dispatcher of the scene being left may still be found
    // here and must not count. When nothing is being unloaded, `leaving` is null and a dispatcher
    // in any loaded scene is enough.
    bool dispatcher = false;
    for (Engine::EventSystem* system : GameObject::FindObjectsOfType<Engine::EventSystem>(true))
        dispatcher = dispatcher || system->gameObject()->scene() != leaving;
    if (!dispatcher) GameObject::Create("EventSystem")->AddComponent<Engine::EventSystem>();

    GameObject* cameraObject = GameObject::Create("Camera");
    auto* camera = cameraObject->AddComponent<Engine::Camera>();
    camera->clearBackground = true;
    camera->backgroundColor = kCameraColor;

    // The editor skips the code and goes straight to the menu.
    if (Utility::EditorBridge::isEditor) {
        ShowWindow(leftName);
        return;
    }
    // The scene name makes a round trip: the gate keeps it for "Cancel" and passes it to the
    // callback, which gives it to the menu for "Close". The callback captures nothing, so it does
    // not depend on the gate, which the final `true` has destroyed on success.
    auto gate = std::make_unique<Utility::AccessGateWindow>(
        KormoSettings::settings().hidden_menu_pass_value, [](const std::string& scene) { ShowWindow(scene); },
        leftName, true);
    // Read in its own statement, because inside the call below the gate could already have been
    // moved from when root() is evaluated.
    GameObject* root = gate->root();
    // No handle is passed, so CurrentHolder refers only to menu windows, never to a gate.
    Keep(std::move(gate), root);
}

void HiddenInformation::ShowWindow(std::string_view backToSceneName) {
    RectTransform* canvas = CanvasConstructor::CreateSimpleCanvas();
    auto window = std::make_unique<HiddenWindow>(canvas, std::string(backToSceneName));
    GameObject* root = window->root();
    HiddenWindow* raw = Keep(std::move(window), root, &CurrentHolder());
    // Build works on the raw pointer. That holds because the routine is tied to the same root
    // object that owns the window, so both end together.
    CoroutineHandler::Start(HiddenWindow::Build(raw), false, root);
}

// ---------------------------------------------------------------------------------------

HiddenInformation::HiddenWindow::HiddenWindow(RectTransform* canvasRect, std::string backTo)
    : CanvasConstructor("HiddenMenu", canvasRect), backToSceneName(std::move(backTo)) {
    // The offset keeps the content clear of an unsafe area at the top of the canvas: the
    // canvas height times the safe area's lower edge over the screen height, plus 5.
    const float screenH = static_cast<float>(std::max(1, Engine::Platform::ScreenHeight()));
    const auto* scaler = canvasRect->gameObject()->GetComponent<Engine::CanvasScaler>();
    const float scale =
        scaler ? scaler->ScaleFactorFor({static_cast<float>(Engine::Platform::ScreenWidth()), screenH}) : 1.f;
    // Pixels to canvas units: a 1920 pixel high screen at scale 2 gives 960. A missing scaler, or
    // a scale of zero or less, counts as 1, so the division is always defined.
    const float canvasHeight = screenH / (scale > 0 ? scale : 1.f);
    safeAreaTopOffset = canvasHeight * Engine::Platform::SafeArea().y / screenH + 5;
}

HiddenInformation::HiddenWindow* HiddenInformation::HiddenWindow::Current() {
    CanvasWindowHolder* holder = CurrentHolder().Get();
    // The cast holds because ShowWindow is the one place that fills CurrentHolder, and it does so
    // with a HiddenWindow.
    return holder ? static_cast<HiddenWindow*>(holder->window.get()) : nullptr;
}

Engine::Routine HiddenInformation::HiddenWindow::Build(HiddenWindow* self) {
    co_yield nullptr;
    // `h` is the running content height: each step places its part at `h` below the top and
    // returns the height below that part. With a safeAreaTopOffset of 5 the first part starts at
    // 10.
    float h = self->safeAreaTopOffset + 5;
    self->CreateMainContainer();
    co_yield nullptr;

    // Has to come before the three steps that add content, since they all read `extensions`.
    self->FindExtensions();
    self->SetProgress(0.4f);
    co_yield nullptr;

    h = self->AddInformation(h);
    self->SetContentHeight(h);
    self->SetProgress(0.5f);
    co_yield nullptr;

    h = self->AddToolLines(h);
    self->SetContentHeight(h);
    self->SetProgress(0.7f);
    co_yield nullptr;

    h = self->AddBlocks(h);
    self->SetContentHeight(h);
    // The progress bar is a child of the cover and goes with it. The cover stays until the last
    // block is in place, so a half-built menu is not shown as finished.
    if (GameObject* cover = self->loading_.Get()) Engine::Object::Destroy(cover);
    self->loading_ = {};
}

void HiddenInformation::HiddenWindow::CreateMainContainer() {
    baseObject->AddComponent<Engine::Image>()->color = kBackgroundColor;

    RectTransform* view = nullptr;
    RectTransform* content = AddRectView(baseTran, 1000, view);
    const Engine::Rect safe = Engine::Platform::SafeArea();
    const float screenW = static_cast<float>(std::max(1, Engine::Platform::ScreenWidth()));
    // Only the sides are inset here; the top is handled by safeAreaTopOffset. On a screen 2000
    // wide with a safe area from 100 and 1800 wide, the view spans 0.05 to 0.95.
    view->anchorMin = {safe.x / screenW, 0};
    view->anchorMax = {(safe.x + safe.width) / screenW, 1};
    view->sizeDelta = {0, 0};
    // SetContentHeight makes the content 25 units narrower than the view, and this shift of 12.5
    // to the left puts all of the free space on the right, where the bar goes.
    content->anchoredPosition = {-rightScrollOffset / 2, 0};
    mainContentTran = content;
    mainScrollRect = view->gameObject()->GetComponent<Engine::ScrollRect>();

    RectTransform* barRect = nullptr;
    GameObject* bar = AddObject("Scroll", view, barRect, {1, 0, 1, 1}, {0, 0, rightScrollOffset, 0}, 1, 0.5f);
    bar->AddComponent<Engine::Image>()->color = kScrollBarColor;
    RectTransform* handleRect = nullptr;
    GameObject* handle = AddObject("Handle", barRect, handleRect, {0, 0, 1, 1}, {0, 0, 0, 0}, 0.5f, 0.5f);
    handle->AddComponent<Engine::Image>()->color = kScrollHandleColor;
    // Placed on the bar object itself, because LateUpdate looks for the bar's Image on its own
    // object.
    auto* scrollbar = bar->AddComponent<HiddenMenuScrollbar>();
    scrollbar->scrollRect = mainScrollRect;
    scrollbar->handle = handleRect;

    RectTransform* coverRect = nullptr;
    // A child of the view rather than of the content, so growing or scrolling the content does not
    // move the cover.
    GameObject* cover = AddObject("Loading", view, coverRect, {0, 0, 1, 1}, {0, 0, 0, 0}, 0.5f, 0.5f);
    cover->AddComponent<Engine::Image>()->color = kLoadingColor;
    loading_ = cover;
    RectTransform* progress = nullptr;
    // The bar starts between 0.1 and 0.2 of the width. SetProgress moves only the right edge, so a
    // progress of 0.4 makes it span 0.1 to 0.4.
    GameObject* bar2 = AddObject("Progress", coverRect, progress, {0.1f, 0.5f, 0.2f, 0.5f},
                                 {0, 0, 0, singleControllLineHeight}, 0.5f, 0.5f);
    bar2->AddComponent<Engine::Image>()->color = kProgressColor;
    loadProgressRect = progress;
}

void HiddenInformation::HiddenWindow::FindExtensions() {
    // Every subsystem registered its contributions at start-up; the registry hands them out
    // sorted by priority, higher first.
    extensions.clear();
    // A braced list is evaluated from left to right, so type and priority are read before the
    // entry is moved away. Keep the moved member last.
    for (auto& entry : HiddenMenuExtensions::Sorted())
        extensions.push_back({entry.marker.type, entry.marker.priority, std::move(entry)});
}

template <class F>
bool HiddenInformation::HiddenWindow::Attach(const Extension& extension, F&& call) {
    const auto report = [&](std::string_view inner) {
        Engine::Log::Exception("Hidden menu attach " +
                               std::string(Utility::HiddenMenuExtensionName(extension.type)) +
                               " extension failed. Target: " + extension.method.className + "." +
                               extension.method.methodName + " ---> " + std::string(inner));
    };
    // Every contribution is called through here, so a throw ends neither the build routine nor
    // Close. Callers add height or take a slot only on true, which keeps the layout in step with
    // what succeeded.
    try {
        call();
        return true;
    } catch (const std::exception& e) {
        report(Utils::TypeName(typeid(e)) + " - " + e.what());
    } catch (...) {
        report("unknown exception");
    }
    return false;
}

std::string HiddenInformation::HiddenWindow::BuildInformationText() {
    std::string text =
        Engine::Platform::ApplicationIdentifier() + ": <b>" + Engine::Platform::Version() + "</b>\n";
    text += std::string(Engine::SystemInfo::kEngineName) + ": <b>" +
            std::string(Engine::SystemInfo::kEngineVersion) + "</b> Prototype: <b>" +
            std::string(ConstSettings::version) + "</b>\n";
    text += "Core: " + std::to_string(Engine::SystemInfo::ProcessorCount()) + "x" +
            std::to_string(Engine::SystemInfo::ProcessorFrequency()) + "hz " +
            Engine::SystemInfo::OperatingSystem() +
            " RAM: " + std::to_string(Engine::SystemInfo::SystemMemorySize()) +
            " GPU: " + std::to_string(Engine::SystemInfo::GraphicsMemorySize()) + "\n";
    for (const Extension& extension : extensions) {
        if (extension.type != HiddenMenuExtension::BuildInfo) continue;
        // The variant may hold another kind of call than the marker's type suggests, or an empty
        // one. Such an entry is passed over without a log line.
        const auto* call = std::get_if<HiddenMenuExtensions::BuildInfoCall>(&extension.method.call);
        if (!call || !*call) continue;
        // A failing contribution adds nothing, not even the part it wrote before failing.
        std::string own = text;
        // The contribution receives the whole text so far, so it can also change earlier lines,
        // not just append its own.
        if (Attach(extension, [&] { (*call)(own); })) text = std::move(own);
    }
    // Only one line end is removed. Left in, it would make CountLines report an extra line and
    // leave a gap of 30 units below the text.
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

float HiddenInformation::HiddenWindow::AddInformation(float h) {
    const std::string content = BuildInformationText();
    // The three built-in lines alone take 3 * 30 = 90 units, and each line a contribution adds
    // takes 30 more.
    const float height = kInfoLineHeight * static_cast<float>(CountLines(content));
    Engine::Text* text = AddText(mainContentTran.Get(), {0, 1, 1, 1}, {0, -h, 0, height}, 0.5f, 1);
    text->gameObject()->SetName("Information");
    text->text = content;
    text->alignment = Engine::TextAnchor::UpperCenter;
    text->color = {1, 1, 1, 1};
    text->bestFitMaxSize = 30;
    // One line per line end: a long line makes the whole text smaller rather than wrap.
    text->wrap = false;
    return h + height;
}

float HiddenInformation::HiddenWindow::AddToolLines(float h) {
    RectTransform* container = AddVertical(mainContentTran.Get());
    container->gameObject()->SetName("ToolLines");
    // Pivot and anchors sit at the top edge, so the container grows downwards from `-h` when its
    // height is set at the end.
    container->pivot = {0, 1};
    container->anchorMin = {0, 1};
    container->anchorMax = {1, 1};
    container->anchoredPosition = {0, -h};

    RectTransform* first = AddHorizontal(container);
    AddButton(first, "Rate app", [] { Services::InAppReview::OpenBrowser(); });
    const bool overlayOn = ServiceContainer::container()->GetComponent<TestHelper>() != nullptr;
    // The overlay is looked up at each change instead of being captured, since it may have been
    // added or destroyed in the meantime. The two checks keep a toggle from adding a second one or
    // destroying none.
    AddToggle(first, "Test Helper", overlayOn, [](CanvasConstructor::ChangeToggle*, bool on) {
        TestHelper* overlay = ServiceContainer::container()->GetComponent<TestHelper>();
        if (on && !overlay)
            ServiceContainer::AddComponent<TestHelper>();
        else if (!on && overlay)
            Engine::Object::Destroy(overlay);
    });
    AddButton(first, "Clear data", [] { Engine::PlayerPrefs::DeleteAll(); });
    // Named after its label, so that input scripts find the way back.
    AddButton(first, "Close", [this] { Close(); })->gameObject()->SetName("Close");
    // Counts the fixed row of buttons above; every later row or line adds its own 70.
    float height = singleControllLineHeight;

    const bool landscape = Engine::Platform::ScreenWidth() > Engine::Platform::ScreenHeight();
    // A square screen counts as portrait.
    const int perRow = landscape ? 7 : 4;
    RectTransform* row = nullptr;
    int inRow = 0;
    for (const Extension& extension : extensions) {
        if (extension.type != HiddenMenuExtension::Utility) continue;
        const auto* call = std::get_if<HiddenMenuExtensions::RectCall>(&extension.method.call);
        if (!call || !*call) continue;
        // A row is created only when a tool needs it, so no tools means no empty row. In portrait,
        // five tools fill one row of four and start a second one, adding 140.
        if (!row || inRow == perRow) {
            row = AddHorizontal(container);
            height += singleControllLineHeight;
            inRow = 0;
        }
        // A failed tool does not use up a slot, so the next one may still join this row.
        if (Attach(extension, [&] { (*call)(row); })) ++inRow;
    }

    // Counted before the call, because the event drops failing subscribers and a later count would
    // come out smaller.
    const std::size_t subscribers = onCreateGUI.Count();
    if (subscribers > 0) {
        // A failing subscriber is logged (and dropped) by the event itself.
        onCreateGUI.Invoke(container);
        height += singleControllLineHeight * static_cast<float>(subscribers);
    }

    // A separate pass, so these lines come below all tool rows and subscriber lines. Priority
    // orders contributions within one type, not across types.
    for (const Extension& extension : extensions) {
        if (extension.type != HiddenMenuExtension::GUILine) continue;
        const auto* call = std::get_if<HiddenMenuExtensions::RectCall>(&extension.method.call);
        if (!call || !*call) continue;
        if (Attach(extension, [&] { (*call)(container); })) height += singleControllLineHeight;
    }

    // In portrait, five tools, one subscriber and two lines give 70 + 140 + 70 + 140 = 420.
    container->sizeDelta = {0, height};
    toolLinesHeight = height;
    return h + height;
}

float HiddenInformation::HiddenWindow::AddBlocks(float h) {
    for (const Extension& extension : extensions) {
        if (extension.type != HiddenMenuExtension::GUIBlock) continue;
        const auto* call = std::get_if<HiddenMenuExtensions::GUIBlockCall>(&extension.method.call);
        if (!call || !*call) continue;
        float next = h;
        // A block is given the current height and returns the height below itself: called with 500
        // and returning 800, it makes the next block start at 800. One that throws leaves `h` as
        // it was, and the next block takes its place.
        if (Attach(extension, [&] { next = (*call)(mainContentTran.Get(), h); })) h = next;
    }
    return h;
}

void HiddenInformation::HiddenWindow::SetContentHeight(float h) {
    if (RectTransform* content = mainContentTran.Get()) content->sizeDelta = {-rightScrollOffset, h};
}

void HiddenInformation::HiddenWindow::SetProgress(float right) {
    if (RectTransform* progress = loadProgressRect.Get())
        progress->anchorMax = {right, progress->anchorMax.y};
}

void HiddenInformation::HiddenWindow::Close() {
    // The load is asynchronous and the button stays on screen meanwhile, so a second tap must not
    // run the closing contributions again.
    if (closing_) return;
    closing_ = true;
    for (const Extension& extension : extensions) {
        if (extension.type != HiddenMenuExtension::OnClosed) continue;
        const auto* call = std::get_if<HiddenMenuExtensions::OnClosedCall>(&extension.method.call);
        if (call && *call) Attach(extension, [&] { (*call)(); });
    }
    std::string scene = backToSceneName;
    // Also covers an empty name, which is what the menu gets when no valid scene was active at
    // opening.
    if (Engine::SceneManager::BuildIndexOf(scene) < 0) {
        // Without a way back the menu would be a dead end: the first scene of the build.
        const auto& build = Engine::SceneManager::BuildList();
        Engine::Log::Error("HiddenMenu: the scene \"" + scene +
                           "\" is not in the build; going to the first scene");
        scene = build.empty() ? std::string() : build.front().name;
    }
    auto load = scene.empty() ? nullptr : Engine::SceneManager::LoadSceneAsync(scene);
    if (!load) {
        // Nothing is being loaded and the menu stays open, so "Close" has to answer again.
        closing_ = false;
        return;
    }
    // Captures nothing, because this window may already be destroyed when the load completes. The
    // dispatcher made for the menu belongs to the menu scene, so the loaded scene may need one.
    load->OnCompleted([](Engine::AsyncOperation&) { CanvasConstructor::CreateEventSystemIfNotExist(); });
}

// ---------------------------------------------------------------------------------------

void HiddenMenuScrollbar::LateUpdate() {
    Engine::ScrollRect* scroll = scrollRect.Get();
    RectTransform* handleRect = handle.Get();
    // The handles are set only after the component has been added, and their targets can be
    // destroyed before it.
    if (!scroll || !handleRect) return;
    const RectTransform* view = scroll->viewRect();
    const RectTransform* content = scroll->content.Get();
    if (!view || !content) return;
    // Measured on this frame's layout: a canvas is laid out when it is drawn or hit-tested,
    // which a headless run does only for the frames it needs.
    Engine::Canvas* root = nullptr;
    // The walk goes on to the top and the last match wins, so the layout is applied from the
    // outermost active canvas, not from a nested one.
    for (Engine::Transform* t = transform(); t; t = t->parent())
        if (auto* canvas = t->GetComponent<Engine::Canvas>(); canvas && canvas->isActiveAndEnabled())
            root = canvas;
    if (root) root->ApplyLayout();
    const float viewH = view->rect().height;
    const float contentH = content->rect().height;
    // Half a unit of tolerance keeps rounding in the layout from showing a bar with nothing to
    // scroll: 1000.3 in a view of 1000 still fits.
    const bool needed = contentH > viewH + 0.5f && viewH > 0;
    // Only the image is switched off, not the object: an inactive object gets no LateUpdate, so
    // the bar could never come back. The handle is a separate object and can be deactivated whole.
    if (auto* image = gameObject()->GetComponent<Engine::Image>()) image->SetEnabled(needed);
    if (handleRect->gameObject()->activeSelf() != needed) handleRect->gameObject()->SetActive(needed);
    if (!needed) return;
    // The handle covers the visible share of the content, at the scroll position (1 top).
    const float share = std::clamp(viewH / contentH, 0.05f, 1.f);
    const float position = scroll->verticalNormalizedPosition();
    // A view of 1000 over content of 4000 gives a share of 0.25: the handle spans 0.75 to 1 at the
    // top and 0 to 0.25 at the bottom. Scaling by what the share leaves free keeps the handle
    // inside the bar, even when the share is raised to its minimum of 0.05.
    const float bottom = (1 - share) * position;
    handleRect->anchorMin = {0, bottom};
    handleRect->anchorMax = {1, bottom + share};
}

}  // namespace Kormo
