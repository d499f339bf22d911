// The splash-movie hook behind splash_movie.h.
#include "framework/scenes/splash_movie.h"

#include <string>

#include "framework/core/debug.h"
#include "framework/core/settings.h"

namespace Kormo::SceneManagement {

// Reads splash_video_path from the settings at each call and returns without a word when it is
// empty; a set path is put into one warning and no playback is attempted.
void SplashMovie::Play() {
    const std::string& path = KormoSettings::settings().splash_video_path;
    if (path.empty()) return;
    Utility::KormoDebugExtensions::Warning(
        Utility::KormoDebug::SceneLoader,
        "Splash movie \"" + path +
            "\" skipped: full-screen movie playback is not available on this platform");
}

}  // namespace Kormo::SceneManagement
