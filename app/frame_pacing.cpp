// The wait of a still window between frames.
#include "app/frame_pacing.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

namespace Professions {

double IdleWaitSeconds(double secondsUntilDue, double spentSeconds) {
    const double due = secondsUntilDue > 0 ? secondsUntilDue : 0;  // NaN: at once
    return std::max(0.0,
                    std::clamp(due, kDisplayFrameSeconds, kIdleTickSeconds) - std::max(0.0, spentSeconds));
}

void WaitForInput(double seconds) {
    // Rounded up: waking a little early would only cost a frame that finds nothing due yet.
    const int milliseconds = static_cast<int>(std::ceil(seconds * 1000));
    if (milliseconds <= 0) return;
    // Without a window there are no events to wait for: the wait is a plain sleep.
    if (SDL_WasInit(SDL_INIT_VIDEO))
        SDL_WaitEventTimeout(nullptr, milliseconds);
    else
        SDL_Delay(static_cast<Uint32>(milliseconds));
}

}  // namespace Professions
