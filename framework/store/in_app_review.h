// The review entry: opens the application's own store page in the system browser, for the
// rate-me dialog and the developer menu's "Rate app" button.
#pragma once

#include "engine/core/delegate.h"

namespace Kormo::Services {

class InAppReview {
public:
    // Opens the store page, then calls `callback` at once (when set).
    static void Launch(const Engine::Action& callback);
    // Opens the address of Kormo::ConstSettings::GetApplicationMarketURL() when it is longer
    // than one character (an empty or one-letter address is no page).
    static void OpenBrowser();
};

}  // namespace Kormo::Services
