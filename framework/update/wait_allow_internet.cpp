// The network wait behind wait_allow_internet.h.
#include "framework/update/wait_allow_internet.h"

#include "engine/platform/platform.h"
#include "framework/localization/languages.h"

namespace Kormo {

namespace {

// Decides on each poll whether a routine may go on, and keeps its own warning panel in step with
// that decision. keepWaiting reads the reachability and the two optional conditions, then either
// ends the wait after HidePanel or lets ShowPanel open the panel once. The buttons of the WiFi
// question write only the static isUseWiFiOnly, which the next poll reads, so one answer applies
// to every wait in the run.
bool IsRussian() {
    return Languages::GetLanguage() == Languages::Language::Russian;
}

}  // namespace

WaitAllowInternet::WaitAllowInternet(std::function<bool()> stillWait, std::function<bool()> displayDialog)
    : IsStillWaitReachable(std::move(stillWait)), isDisplayDialog(std::move(displayDialog)) {}

WaitAllowInternet::WaitAllowInternet(WaitAllowInternet&& other) noexcept
    : IsStillWaitReachable(std::move(other.IsStillWaitReachable)),
      isDisplayDialog(std::move(other.isDisplayDialog)),
      dialogVisible_(other.dialogVisible_),
      currentReachability_(other.currentReachability_),
      panel_(other.panel_) {
    // The moved-from wait gives up the panel, so that its destructor does not close the one now
    // held here.
    other.dialogVisible_ = false;
    other.panel_ = nullptr;
}

// A wait that is dropped early (its routine stopped) takes its panel with it.
WaitAllowInternet::~WaitAllowInternet() {
    HidePanel();
}

std::string WaitAllowInternet::LangTextWaitNetworcConnection() {
    return IsRussian() ? "Ожидание сетевого подключения" : "Waiting for network connection";
}

bool WaitAllowInternet::keepWaiting() {
    using Engine::NetworkReachability;
    const NetworkReachability reachability = Engine::Platform::InternetReachability();
    const bool onMobileData = reachability == NetworkReachability::ReachableViaCarrierDataNetwork;
    if (reachability == NetworkReachability::ReachableViaLocalAreaNetwork ||
        (onMobileData && !isUseWiFiOnly)) {
        HidePanel();
        return false;
    }
    if (IsStillWaitReachable && !IsStillWaitReachable()) {
        HidePanel();
        return false;
    }
    const auto seen = static_cast<std::uint8_t>(reachability);
    // The first poll also counts as a change, because the field starts at kNotSeen. A panel
    // therefore opens on the second poll with the same reachability at the earliest, and going
    // from offline to mobile data replaces the old text.
    if (seen != currentReachability_) {
        currentReachability_ = seen;
        HidePanel();
        return true;
    }
    if (isDisplayDialog && !isDisplayDialog()) {
        HidePanel();
        return true;
    }
    // Only HidePanel clears this flag, so a panel the user has closed is not reopened on the next
    // poll.
    if (dialogVisible_) return true;
    ShowPanel(onMobileData);
    return true;
}

void WaitAllowInternet::ShowPanel(bool onMobileData) {
    dialogVisible_ = true;
    const bool russian = IsRussian();
    if (onMobileData) {
        WarningPanel* shown = WarningPanel::Show(
            russian ? "Рекомендуется использовать только сеть WiFi" : "Recommended to use WiFi only", true,
            true);
        panel_ = shown;
        // The callbacks capture this handle or nothing, never the wait itself, which may be gone
        // when a button is pressed.
        const Engine::Handle<WarningPanel> question = shown;
        shown->SetToggle(russian ? "Использовать WiFi сеть" : "Using WiFi only", nullptr, true)
            ->OnAccept(Engine::Action([question] {
                bool value = true;
                if (WarningPanel* open = question.Get(); open && open->TryGetToggleValue(value))
                    isUseWiFiOnly = value;
            }))
            ->OnCancel(Engine::Action([] { isUseWiFiOnly = false; }));
        return;
    }
    WarningPanel* shown = WarningPanel::Show(LangTextWaitNetworcConnection(), true, true);
    panel_ = shown;
    shown->SetEndlessProgress();
}

void WaitAllowInternet::HidePanel() {
    if (WarningPanel* open = panel_.Get(); open && !open->disposed()) open->HideMessage();
    panel_ = nullptr;
    dialogVisible_ = false;
}

}  // namespace Kormo
