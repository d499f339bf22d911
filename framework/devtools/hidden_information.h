// The hidden developer menu. Six quick taps on a scene object that carries HiddenInformation
// replace the current scene by the empty scene "HiddenMenu" and show the access gate; the
// right code builds the menu window from code, one step per frame: the build information,
// the fixed tools ("Rate app", "Test Helper", "Clear data", "Close"), the tools and blocks the
// subsystems registered in Utility::HiddenMenuExtensions, and a loading cover with a
// progress bar until it is done. "Close" runs the closing contributions and loads the scene
// that was left. A contribution that fails is logged and takes nothing else down.
// Main thread only.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/delegate.h"
#include "engine/core/object.h"
#include "engine/core/runtime.h"
#include "engine/routine/routine.h"
#include "engine/ui/event_system.h"
#include "engine/ui/scroll_view.h"
#include "framework/core/canvas_constructor.h"
#include "framework/core/hidden_menu_extension.h"
#include "framework/core/safe_event.h"

namespace Kormo {

// The tap target of the menu (a tap on its user-interface element or a press on its collider).
class HiddenInformation : public Engine::Component, public Engine::IPointerClickHandler {
    ENGINE_COMPONENT_NAMED(HiddenInformation, "Kormo.HiddenInformation")

public:
    // Its entry in the framework's module table: Runtime::Reset clears the menu's statics.
    static Engine::ModuleDef Module();

    // Taps beyond this many within the window open the gate (the sixth tap).
    static constexpr int kClicksToOpen = 5;
    // The same in the authoring editor (the fourth tap).
    static constexpr int kClicksToOpenInEditor = 3;
    // Seconds of game time from the first tap until the count starts over.
    static constexpr float kClickWindow = 8.f;
    static constexpr std::string_view kMenuSceneName = "HiddenMenu";
    // What the menu scene's camera clears to (8-bit channels).
    static constexpr Engine::Color kCameraColor = {140 / 255.f, 57 / 255.f, 57 / 255.f, 1};

    using GUICallback = Engine::Delegate<void(Engine::RectTransform*)>;
    // Raised with the container of tool lines while the menu is built; each subscriber
    // gets one line of 70 units.
    static inline SafeEvent<GUICallback> onCreateGUI;

    void VisitFields(Engine::FieldVisitor& visitor) override;
    // Takes the expected code from the settings (hidden_menu_pass_value).
    void Awake() override;
    void OnPointerClick(Engine::PointerEventData& data) override;
    // One tap: counts while `active`; the tap after kClicksToOpen within the window opens.
    void Click();

    // The expected access code; never logged.
    std::string passValue;
    bool active = true;
    int clicksInRow = 0;

    // Leaves the active scene for the empty menu scene and shows the gate.
    static void ShowAccessWindow();
    // Builds the menu window on a new simple canvas; "Close" goes back to `backToSceneName`.
    static void ShowWindow(std::string_view backToSceneName);

    class HiddenWindow;

private:
    Engine::Coroutine resetClicks_;
};

// The menu window. It belongs to its root object (destroyed with it, and with it the
// routine that builds it).
class HiddenInformation::HiddenWindow : public CanvasConstructor {
public:
    // Width of the scroll bar strip.
    static constexpr float rightScrollOffset = 25;
    // Height of one line of tools.
    static constexpr float singleControllLineHeight = 70;
    static constexpr float kInfoLineHeight = 30;
    static constexpr Engine::Color kBackgroundColor = {0, 0.208f, 0.208f, 1};
    static constexpr Engine::Color kScrollBarColor = {1, 1, 1, 0.7f};
    static constexpr Engine::Color kScrollHandleColor = {0.63f, 1, 0.63f, 1};
    static constexpr Engine::Color kLoadingColor = {0.6f, 0.6f, 0.6f, 0.7f};
    static constexpr Engine::Color kProgressColor = {0.3f, 1, 0.3f, 1};

    struct Extension {
        Utility::HiddenMenuExtension type = Utility::HiddenMenuExtension::BuildInfo;
        int priority = 0;
        Utility::HiddenMenuExtensions::Entry method;
    };

    HiddenWindow(Engine::RectTransform* canvasRect, std::string backToSceneName);

    // The open menu's window, or null.
    static HiddenWindow* Current();
    Engine::GameObject* root() const { return baseObject; }

    std::string backToSceneName;
    float safeAreaTopOffset = 0;
    Engine::Handle<Engine::RectTransform> mainContentTran;
    Engine::Handle<Engine::RectTransform> loadProgressRect;
    Engine::Handle<Engine::ScrollRect> mainScrollRect;
    // The contributions, sorted by priority, higher first.
    std::vector<Extension> extensions;
    // The height of the tool lines as the last build gave it.
    float toolLinesHeight = 0;

    // The build steps, in order; each returns the next content height where it has one.
    void CreateMainContainer();
    void FindExtensions();
    float AddInformation(float h);
    float AddToolLines(float h);
    float AddBlocks(float h);
    // The information text (before it is placed): identifiers, versions, the device and
    // the BuildInfo contributions, without a final line end.
    std::string BuildInformationText();

    // "Close": the OnClosed contributions, then the scene that was left (once).
    void Close();

    // The build, one step per frame (started by ShowWindow on the persistent host).
    static Engine::Routine Build(HiddenWindow* self);

private:
    void SetContentHeight(float h);
    void SetProgress(float right);
    // Calls one contribution under the failure rule; false when it failed.
    template <class F>
    bool Attach(const Extension& extension, F&& call);

    Engine::Handle<Engine::GameObject> loading_;
    bool closing_ = false;
};

// The menu's vertical scroll bar: every frame its handle shows which part of the content the
// view shows; it hides while the content fits the view.
class HiddenMenuScrollbar : public Engine::Component {
    ENGINE_COMPONENT_NAMED(HiddenMenuScrollbar, "Kormo.HiddenMenuScrollbar")

public:
    void LateUpdate() override;

    Engine::Handle<Engine::ScrollRect> scrollRect;
    Engine::Handle<Engine::RectTransform> handle;
};

// Keeps a window built from code alive as long as its root object.
class CanvasWindowHolder : public Engine::Component {
    ENGINE_COMPONENT_NAMED(CanvasWindowHolder, "Kormo.CanvasWindowHolder")

public:
    std::unique_ptr<CanvasConstructor> window;
};

// Registers HiddenInformation and the holders of the windows built from code.
void RegisterHiddenInformationTypes();

}  // namespace Kormo
