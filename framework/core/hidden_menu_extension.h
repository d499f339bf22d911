// The developer menu's contributions. Subsystems add entries to the menu without the menu
// knowing them: each subsystem registers its entries here at start-up (from its module's type
// registration), under its class and operation name and with a kind and a priority; the menu
// reads them, highest priority first, when it opens. Main thread only.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace Engine {
class RectTransform;
}

namespace Kormo::Utility {

// What a contribution adds to the menu.
enum class HiddenMenuExtension {
    BuildInfo = 0,  // appends lines to the build-information text
    Utility = 1,    // adds one control to a row of tools
    GUILine = 2,    // adds a 70-unit line to the container of tool lines
    GUIBlock = 3,   // builds a block below a content height and returns the new height
    OnClosed = 4,   // runs when the menu closes
};

// The name of a kind as the menu's log lines say it ("BuildInfo", ...).
std::string_view HiddenMenuExtensionName(HiddenMenuExtension kind);

// The marker of a contribution: its kind and its priority (higher comes first).
struct HiddenMenuExtensionAttribute {
    HiddenMenuExtension type = HiddenMenuExtension::BuildInfo;
    int priority = 0;
};

class HiddenMenuExtensions {
public:
    using BuildInfoCall = std::function<void(std::string& text)>;
    // Utility (a row of tools) and GUILine (the container of tool lines) share one shape.
    using RectCall = std::function<void(Engine::RectTransform* rect)>;
    using UtilityCall = RectCall;
    using GUILineCall = RectCall;
    using GUIBlockCall = std::function<float(Engine::RectTransform* content, float contentHeight)>;
    using OnClosedCall = std::function<void()>;
    using Call = std::variant<BuildInfoCall, RectCall, GUIBlockCall, OnClosedCall>;

    struct Entry {
        HiddenMenuExtensionAttribute marker;
        std::string className;   // the contributing class's full name, "Kormo.ADS.HiddenMenuAdsExtension"
        std::string methodName;  // the operation's name, "AddAdsInfo"
        Call call;
    };

    // Register one contribution. A contribution is known by its class and operation name:
    // registering the same pair again replaces the earlier entry, so a module's registration
    // may run more than once (tests re-run the type modules).
    static void AddBuildInfo(std::string_view className, std::string_view methodName, int priority,
                             BuildInfoCall call);
    static void AddUtility(std::string_view className, std::string_view methodName, int priority,
                           UtilityCall call);
    static void AddGUILine(std::string_view className, std::string_view methodName, int priority,
                           GUILineCall call);
    static void AddGUIBlock(std::string_view className, std::string_view methodName, int priority,
                            GUIBlockCall call);
    static void AddOnClosed(std::string_view className, std::string_view methodName, int priority,
                            OnClosedCall call);

    // Every registered contribution, sorted by priority, higher first; equal priorities keep
    // the order of registration.
    static std::vector<Entry> Sorted();
    // Removes one contribution (tests); false when none had that name.
    static bool Remove(std::string_view className, std::string_view methodName);

private:
    static void Add(HiddenMenuExtension kind, std::string_view className, std::string_view methodName,
                    int priority, Call call);
};

}  // namespace Kormo::Utility
