// One heap's play behind action_stage.h.
#include "game/minigames/astronaut/action_stage.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/tween/tween.h"
#include "game/minigames/astronaut/astronaut_controller.h"

namespace Game::Astronaut {

// Plays one heap, from the ufo's flight out to its flight back. Run takes the next heap, waits for
// the ufo to be outside and opens the heap's two click events through Listen; a handled tap shuts
// them again through Block for a while. A rock tap leads to Fire, and a broken rock to
// RockDestroyed, which may set the target that ArtifactClicked accepts. The task's OnComplete
// brings PreComplete, which sends the ufo back and ends the stage. The delayed calls that reopen
// listening first check running_ and blockGeneration_.
void ActionStage::VisitFields(Engine::FieldVisitor& v) {
    v.Field("Controller", Controller);
    v.Field("actionDelay", actionDelay);
    v.Field("tutorial", tutorial);
    v.Field("fingerOffset", fingerOffset);
    v.Field("ufo", ufo);
    v.Field("nonTargetSound", nonTargetSound);
    v.Field("mistakeSound", mistakeSound);
}

// The heap, its task and the watched rocks can outlive the stage, so the handlers that point here
// are taken off first. The removals go through heap, which therefore must still be set.
void ActionStage::OnDestroy() {
    StopListening();
    StopWatchingRocks();
    if (heap && heap->Target)
        heap->Target->OnComplete.Remove(Engine::Action(this, &ActionStage::PreComplete));
    running_ = false;
    onComplete = nullptr;
}

void ActionStage::Run(Action callback) {
    onComplete = std::move(callback);
    running_ = true;
    // Outdates a delayed Listen left from an earlier run.
    ++blockGeneration_;
    if (tutorial) {
        // The callback holds a handle, so if it is asked after the stage is gone it gives a zero
        // vector.
        Engine::Handle<ActionStage> asking(this);
        tutorial->Enable([asking] { return asking ? asking->FingerTarget() : Engine::Vector3{}; });
    }
    // Until RockDestroyed sets it again, every artifact of the new heap counts as a wrong one.
    target.Reset();
    heap = Controller ? Controller->NextHeap() : nullptr;
    if (!heap) {
        // No heap is left to play (the controller plays no more heaps than it has).
        Engine::Log::Error("ActionStage on '" + gameObject()->name() + "': no heap to play; the stage ends");
        running_ = false;
        if (tutorial) tutorial->Disable();
        CallBack();
        return;
    }
    heap->Activate();
    if (heap->Target) heap->Target->OnComplete.Add(Engine::Action(this, &ActionStage::PreComplete));

    const float out = ufo ? ufo->GoOutside() : 0.f;
    const unsigned generation = blockGeneration_;
    Engine::Handle<ActionStage> self(this);
    Engine::Tween::DelayedCall(
        out,
        [self, generation] {
            if (self && self->running_ && self->blockGeneration_ == generation) self->Listen();
        },
        true, gameObject());
}

// Without a target or a rock to point at, the finger falls back to the heap itself, and without a
// heap to the stage's own position.
Engine::Vector3 ActionStage::FingerTarget() const {
    if (target) {
        const Engine::Vector2 p = target->Position();
        return Engine::Vector3{p.x, p.y, 0} + fingerOffset;
    }
    if (heap)
        if (Engine::Transform* rock = heap->GetRandomRock()) return rock->position() + fingerOffset;
    return (heap ? heap->transform()->position() : transform()->position()) + fingerOffset;
}

void ActionStage::Listen() {
    // A second call while listening would add the handlers twice, and one tap would then be
    // handled twice.
    if (listening_ || !heap) return;
    listening_ = true;
    heap->OnRockClicked.Add(Engine::Delegate<void(Rock&)>(this, &ActionStage::RockClicked));
    heap->OnArtifactClicked.Add(Engine::Delegate<void(Artifact&)>(this, &ActionStage::ArtifactClicked));
}

void ActionStage::StopListening() {
    listening_ = false;
    if (!heap) return;
    heap->OnRockClicked.Remove(Engine::Delegate<void(Rock&)>(this, &ActionStage::RockClicked));
    heap->OnArtifactClicked.Remove(Engine::Delegate<void(Artifact&)>(this, &ActionStage::ArtifactClicked));
}

void ActionStage::Block(float seconds) {
    if (tutorial) tutorial->Stop();
    StopListening();
    // The delayed call keeps the raised number. If it keeps 5 and PreComplete raises the counter
    // to 6 before the delay ends, the numbers differ and Listen is not called.
    const unsigned generation = ++blockGeneration_;
    Engine::Handle<ActionStage> self(this);
    Engine::Tween::DelayedCall(
        seconds,
        [self, generation] {
            if (self && self->running_ && self->blockGeneration_ == generation) self->Listen();
        },
        true, gameObject());
}

void ActionStage::RockClicked(Rock& rock) {
    Engine::Handle<Rock> handle(&rock);
    // A rock tapped again before it breaks keeps its one listener.
    if (std::ranges::none_of(watched_, [&](const auto& w) { return w.first == handle; })) {
        Engine::Handle<ActionStage> self(this);
        Engine::Action listener([self, handle] {
            if (self) self->RockDestroyed(handle);
        });
        rock.OnRockDestroyed.Add(listener);
        // The listener is a lambda, which cannot be rebuilt for removal as the member delegates
        // are, so a copy is kept beside its rock.
        watched_.emplace_back(handle, listener);
    }
    Block(actionDelay);
    if (ufo) ufo->Fire(&rock);
}

void ActionStage::RockDestroyed(Engine::Handle<Rock> rock) {
    for (auto it = watched_.begin(); it != watched_.end(); ++it)
        if (it->first == rock) {
            if (rock) rock->OnRockDestroyed.Remove(it->second);
            watched_.erase(it);
            break;
        }
    // The check for a null artifact keeps an empty rock from matching a task that has no artifact.
    if (rock && heap && heap->Target && rock->Artifact && rock->Artifact == heap->Target->Artifact)
        target = rock->Artifact;
}

void ActionStage::ArtifactClicked(Artifact& artifact) {
    // While no rock has uncovered the target, target is null and this holds for any artifact.
    if (&artifact != target.Get()) {
        if (mistakeSound) mistakeSound->Play();
        Block(actionDelay);
        if (nonTargetSound) nonTargetSound->Play();
        return;
    }
    // The block covers the flight and the pick-up, the same sum that PickUp returns: 1 s and 0.5 s
    // give 1.5 s. With no ufo the artifact is picked up at once.
    Block(ufo ? ufo->moveAnimationTime + ufo->pickUpTime : 0.f);
    if (ufo)
        ufo->PickUp(&artifact);
    else
        artifact.PickUp();
}

// Runs from the task's OnComplete. Clearing running_ and raising the generation first makes the
// pick-up's own block end without listening again; CallBack then waits until the ufo is back in
// the cart.
void ActionStage::PreComplete() {
    running_ = false;
    ++blockGeneration_;
    StopListening();
    StopWatchingRocks();
    if (heap && heap->Target)
        heap->Target->OnComplete.Remove(Engine::Action(this, &ActionStage::PreComplete));
    if (tutorial) tutorial->Disable();
    const float back = ufo ? ufo->GoInside() : 0.f;
    Engine::Handle<ActionStage> self(this);
    Engine::Tween::DelayedCall(
        back,
        [self] {
            if (self) self->CallBack();
        },
        true, gameObject());
}

// Covers rocks that were tapped but have not broken; RockDestroyed has already dropped the others.
void ActionStage::StopWatchingRocks() {
    for (auto& [rock, listener] : watched_)
        if (rock) rock->OnRockDestroyed.Remove(listener);
    watched_.clear();
}

}  // namespace Game::Astronaut
