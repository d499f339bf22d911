// The toolkit's tween presets, movers, cameras, paths, splines, parallax and stage chain:
// the component types that scene data may name.
#pragma once

namespace Game {

void RegisterMotionTypes();

}  // namespace Game
