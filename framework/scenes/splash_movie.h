// Kormo::SceneManagement::SplashMovie: the start-up hook that plays the settings'
// splash_video_path full screen before the first scene loads. This platform has no
// full-screen movie player, so a set path is logged once as skipped and start-up goes on.
#pragma once

namespace Kormo::SceneManagement {

struct SplashMovie {
    // Nothing when splash_video_path is empty; otherwise plays the movie (white background,
    // no controls, filling the screen with its aspect kept) where the platform can, and
    // logs a warning on the SceneLoader channel where it cannot.
    static void Play();
};

}  // namespace Kormo::SceneManagement
