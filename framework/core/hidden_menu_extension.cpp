/*
 * Keeps one process-wide list of menu callbacks, each stored with a kind, a priority and the class
 * and method names that identify it. The typed registration functions all pass through Add, which
 * replaces an entry with the same two names or appends a new one. Readers get a priority-ordered
 * copy from Sorted, and Remove deletes by the same pair of names. Nothing locks the list, so calls
 * from several threads must not overlap.
 */
#include "framework/core/hidden_menu_extension.h"

#include <algorithm>
#include <utility>

namespace Kormo::Utility {

namespace {

std::vector<HiddenMenuExtensions::Entry>& Registered() {
    // Built on first use, so registering during another file's static initialisation works too.
    static std::vector<HiddenMenuExtensions::Entry> entries;
    return entries;
}

}  // namespace

std::string_view HiddenMenuExtensionName(HiddenMenuExtension kind) {
    switch (kind) {
        case HiddenMenuExtension::BuildInfo:
            return "BuildInfo";
        case HiddenMenuExtension::Utility:
            return "Utility";
        case HiddenMenuExtension::GUILine:
            return "GUILine";
        case HiddenMenuExtension::GUIBlock:
            return "GUIBlock";
        case HiddenMenuExtension::OnClosed:
            return "OnClosed";
    }
    // Reached by a value outside the cases above, such as one made by a cast.
    return "Unknown";
}

void HiddenMenuExtensions::Add(HiddenMenuExtension kind, std::string_view className,
                               std::string_view methodName, int priority, Call call) {
    // The names are copied into strings, so the caller's views need not outlive the call.
    Entry entry{{kind, priority}, std::string(className), std::string(methodName), std::move(call)};
    auto& entries = Registered();
    // The kind is not part of the key: registering the same names under another kind replaces the
    // earlier entry, with its priority and call.
    const auto same = std::find_if(entries.begin(), entries.end(), [&](const Entry& e) {
        return e.className == className && e.methodName == methodName;
    });
    // Replacing in place keeps the entry's original position, which decides ties in Sorted.
    if (same != entries.end())
        *same = std::move(entry);
    else
        entries.push_back(std::move(entry));
}

void HiddenMenuExtensions::AddBuildInfo(std::string_view className, std::string_view methodName, int priority,
                                        BuildInfoCall call) {
    Add(HiddenMenuExtension::BuildInfo, className, methodName, priority, std::move(call));
}

void HiddenMenuExtensions::AddUtility(std::string_view className, std::string_view methodName, int priority,
                                      UtilityCall call) {
    Add(HiddenMenuExtension::Utility, className, methodName, priority, std::move(call));
}

void HiddenMenuExtensions::AddGUILine(std::string_view className, std::string_view methodName, int priority,
                                      GUILineCall call) {
    Add(HiddenMenuExtension::GUILine, className, methodName, priority, std::move(call));
}

void HiddenMenuExtensions::AddGUIBlock(std::string_view className, std::string_view methodName, int priority,
                                       GUIBlockCall call) {
    Add(HiddenMenuExtension::GUIBlock, className, methodName, priority, std::move(call));
}

void HiddenMenuExtensions::AddOnClosed(std::string_view className, std::string_view methodName, int priority,
                                       OnClosedCall call) {
    Add(HiddenMenuExtension::OnClosed, className, methodName, priority, std::move(call));
}

std::vector<HiddenMenuExtensions::Entry> HiddenMenuExtensions::Sorted() {
    std::vector<Entry> sorted = Registered();
    // Highest priority first, and the stable sort keeps list order among equals: A 100, B 50, C
    // 100 come out as A, C, B.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Entry& a, const Entry& b) { return a.marker.priority > b.marker.priority; });
    return sorted;
}

bool HiddenMenuExtensions::Remove(std::string_view className, std::string_view methodName) {
    auto& entries = Registered();
    // Add keeps each name pair unique, so at most one entry goes; false means that none matched.
    const auto removed = std::erase_if(
        entries, [&](const Entry& e) { return e.className == className && e.methodName == methodName; });
    return removed > 0;
}

}  // namespace Kormo::Utility
