// A wait step for routines that need the network: it ends once the network is usable and
// meanwhile shows a warning panel (waiting for a connection, or, on mobile data while only
// WiFi is accepted, the question whether mobile data may be used). Polled once per frame by
// the routine host. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/core/object.h"
#include "engine/routine/routine.h"
#include "framework/ui/warning_panel.h"

namespace Kormo {

class WaitAllowInternet : public Engine::CustomYieldInstruction {
public:
    // The reachability not seen yet.
    static constexpr std::uint8_t kNotSeen = 255;

    // Both conditions are optional: `IsStillWaitReachable` false ends the wait,
    // `isDisplayDialog` false keeps the panel hidden.
    explicit WaitAllowInternet(std::function<bool()> IsStillWaitReachable = nullptr,
                               std::function<bool()> isDisplayDialog = nullptr);
    ~WaitAllowInternet() override;
    WaitAllowInternet(WaitAllowInternet&& other) noexcept;
    WaitAllowInternet& operator=(WaitAllowInternet&&) = delete;

    bool keepWaiting() override;

    // "Waiting for network connection" in the current language (Russian or English).
    static std::string LangTextWaitNetworcConnection();

    // Mobile data is not accepted; lives for the run, never stored.
    static inline bool isUseWiFiOnly = false;

    bool dialogVisible() const { return dialogVisible_; }
    std::uint8_t currentReachability() const { return currentReachability_; }
    WarningPanel* panel() const { return panel_.Get(); }

private:
    void HidePanel();
    void ShowPanel(bool onMobileData);

    std::function<bool()> IsStillWaitReachable;
    std::function<bool()> isDisplayDialog;
    bool dialogVisible_ = false;
    std::uint8_t currentReachability_ = kNotSeen;
    Engine::Handle<WarningPanel> panel_;
};

}  // namespace Kormo
