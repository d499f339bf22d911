// A one-shot move of an object's world position with a chain of completion callbacks.
//
//     Game::Move(0.5f, car, garage, Engine::Ease::OutQuad).OnComplete(Park).OnComplete(Honk);
//
// The tween targets the moved transform: when its object is destroyed mid-move, the move
// ends silently and the chain never runs. The chain is shared with the tween, so a Move may
// go out of scope while it runs.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/core/object.h"
#include "engine/tween/tween.h"

namespace Game {

class Move {
public:
    // Starts at once a tween of the target's world position to the destination's position
    // as it is now, over `time`, eased, without snapping. A missing target or destination
    // logs a warning and starts nothing.
    Move(float time, Engine::Transform* target, Engine::Transform* destination, Engine::Ease::Type ease);
    Move(float time, Engine::Transform* target, Engine::Vector3 destination, Engine::Ease::Type ease);

    // Appends a callback to the chain; chainable.
    Move& OnComplete(std::function<void()> callback);
    // Calls the chain once, in order, and clears it (the tween's end calls it).
    void Complete();
    // Clears the chain without calling it.
    void Dispose();

    Engine::TweenHandle tween() const { return tween_; }

private:
    using Chain = std::vector<std::function<void()>>;
    static void Run(Chain& chain);
    void Start(float time, Engine::Transform* target, Engine::Vector3 destination, Engine::Ease::Type ease);
    std::shared_ptr<Chain> onComplete_ = std::make_shared<Chain>();
    Engine::TweenHandle tween_;
};

}  // namespace Game
