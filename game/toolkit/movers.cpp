// The one-shot move and its completion chain.
#include "game/toolkit/movers.h"

#include "engine/core/log.h"

namespace Game {

Move::Move(float time, Engine::Transform* target, Engine::Transform* destination, Engine::Ease::Type ease) {
    if (!destination) {
        Engine::Log::Warning("Move: no destination; nothing moves");
        return;
    }
    Start(time, target, destination->position(), ease);
}

Move::Move(float time, Engine::Transform* target, Engine::Vector3 destination, Engine::Ease::Type ease) {
    Start(time, target, destination, ease);
}

void Move::Start(float time, Engine::Transform* target, Engine::Vector3 destination,
                 Engine::Ease::Type ease) {
    if (!target) {
        Engine::Log::Warning("Move: no target; nothing moves");
        return;
    }
    // The tween holds the chain while it runs, so the Move itself may be gone by then.
    tween_ = Engine::Tween::Move(target, destination, time)
                 .SetEase(ease)
                 .SetSnapping(false)
                 .OnComplete([chain = onComplete_] { Run(*chain); });
}

Move& Move::OnComplete(std::function<void()> callback) {
    if (callback) onComplete_->push_back(std::move(callback));
    return *this;
}

void Move::Run(Chain& chain) {
    // Taken out first, so that a callback that appends to the chain or completes it again
    // neither disturbs this walk nor runs anything twice.
    Chain callbacks = std::move(chain);
    chain.clear();
    for (auto& callback : callbacks) callback();
}

void Move::Complete() {
    Run(*onComplete_);
}

void Move::Dispose() {
    onComplete_->clear();
}

}  // namespace Game
