/*
 * Sends the player to the application's own market address and then runs the caller's callback,
 * which carries no result.
 */
#include "framework/store/in_app_review.h"

#include <string>

#include "engine/platform/platform.h"
#include "framework/core/debug.h"
#include "framework/core/editor_bridge.h"
#include "framework/utility/const_settings.h"

namespace Kormo::Services {

void InAppReview::Launch(const Engine::Action& callback) {
    OpenBrowser();
    if (callback) callback();
}

void InAppReview::OpenBrowser() {
    const std::string address = ConstSettings::GetApplicationMarketURL();
    // In the editor the address is only logged, so Launch still runs its callback there although
    // no page opened.
    if constexpr (Utility::EditorBridge::isEditor) {
        Utility::KormoDebugExtensions::Warning(Utility::KormoDebug::SceneLoader, "Open URL: " + address);
        return;
    }
    if (address.size() > 1) Engine::Platform::OpenURL(address);
}

}  // namespace Kormo::Services
