// How the main loop of a window spends the time between frames: a still window waits for
// input until the next work falls due instead of running at the display rate, and a changed
// frame waits out the rest of its display frame (as if the work were due at once).
#pragma once

namespace Professions {

// A still window runs a frame at least this often: components that count time in their own
// updates are looked at this often, and a frame after a wait stays under the delta cap, so
// game time keeps step with the clock across waits.
inline constexpr double kIdleTickSeconds = 0.25;

// A still window runs frames no more often than the display shows them, even when work is
// due every frame: that work shows no sooner anyway.
inline constexpr double kDisplayFrameSeconds = 1.0 / 60;

// Seconds to wait for input after a frame that presented nothing new, with `secondsUntilDue`
// the time to the soonest due work (Runtime::SecondsUntilDue) and `spentSeconds` the time the
// frame took: from one display frame to one idle tick, less the frame's own time.
double IdleWaitSeconds(double secondsUntilDue, double spentSeconds);

// Waits up to `seconds` for an input or window event (it stays queued for the next frame).
void WaitForInput(double seconds);

}  // namespace Professions
