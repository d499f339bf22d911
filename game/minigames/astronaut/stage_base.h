// The base of every stage of the astronaut's expedition: a component run with a completion
// callback that it calls once when it is done. The controller reuses each stage object for
// every run, each time with a fresh callback.
#pragma once

#include <functional>

#include "engine/core/object.h"

namespace Game::Astronaut {

using Action = std::function<void()>;

class AstronautStageBase : public Engine::Component {
public:
    virtual void Run(Action onComplete) = 0;
    // Set while a run is under way.
    Action onComplete;

protected:
    // Calls the kept callback once and forgets it; a missing callback is skipped.
    void CallBack() {
        Action done = std::move(onComplete);
        onComplete = nullptr;
        if (done) done();
    }
};

}  // namespace Game::Astronaut
