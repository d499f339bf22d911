// The excavator, the fades and the shovel game behind fill_pit.h.
#include "game/minigames/roadrepair/fill_pit.h"

#include "engine/core/fields.h"
#include "engine/core/log.h"
#include "engine/physics/body_tween.h"
#include "framework/scenes/service_fade.h"
#include "game/toolkit/tween_utils.h"
#include "game/tutorials/primitives.h"

namespace Game::RoadRepair {

namespace {

// Gives tweens the game object to link to, so that their life is tied to it.
Engine::Handle<Engine::Object> Owner(Engine::Component& c) {
    return Engine::Handle<Engine::Object>(c.gameObject());
}

// Puts the shovel at a point in x and y and keeps its own z, so a finger at another depth does not
// shift it. The body gets the same spot as the transform, so the two agree.
void PutAt(Shovel& shovel, Engine::Vector3 at) {
    Engine::Transform* t = shovel.transform();
    t->SetPosition({at.x, at.y, t->position().z});
    if (shovel.rb) shovel.rb->MovePosition({at.x, at.y});
}

}  // namespace

void Shovel::VisitFields(Engine::FieldVisitor& v) {
    v.Field("dragger", dragger);
    v.Field("rb", rb);
    v.Field("heapCollider", heapCollider);
    v.Field("pitCollider", pitCollider);
    v.Field("returnTime", returnTime);
    v.Field("defaultPosition", defaultPosition);
    v.Field("returnEase", returnEase, EaseValues());
    v.Field("onShovelAsphalt", onShovelAsphalt);
    v.Field("showAsphaltTime", showAsphaltTime);
    v.Field("showAsphaltEase", showAsphaltEase, EaseValues());
    v.Field("pickupSound", pickupSound);
    v.Field("dropSound", dropSound);
}

void Shovel::Activate() {
    if (!dragger) return;
    // Old listeners are removed first, so activating twice does not handle each drag twice.
    StopListening();
    dragger->On_DragBegin.Add({this, &Shovel::DragBegin});
    dragger->On_Drag.Add({this, &Shovel::Drag});
    dragger->On_DragEnd.Add({this, &Shovel::DragEnd});
}

// The shovel heads home even if it is let go in mid-drag, and from then on the dragger no longer
// moves it.
void Shovel::Deactivate() {
    SendHome();
    StopListening();
}

void Shovel::StopListening() {
    if (!dragger) return;
    dragger->On_DragBegin.Remove({this, &Shovel::DragBegin});
    dragger->On_Drag.Remove({this, &Shovel::Drag});
    dragger->On_DragEnd.Remove({this, &Shovel::DragEnd});
}

void Shovel::DragBegin(PointerDragHandler&, Engine::Vector3 pointer) {
    // A shovel caught on its way home must lose that tween first, or it would keep pulling against
    // the finger. The offset is then measured from where the shovel was caught.
    TweenUtils::KillAndClear(returnTween, false);
    // The offset keeps the shovel from jumping its centre to the finger. Grabbed at x 2.5 while
    // standing at x 3, it keeps 0.5, so a pointer at x 4 puts it at x 4.5.
    dragOffset = transform()->position() - pointer;
    OnDragBegin.Invoke();
}

void Shovel::Drag(PointerDragHandler&, Engine::Vector3 pointer) {
    const Engine::Vector2 at{pointer.x + dragOffset.x, pointer.y + dragOffset.y};
    if (rb)
        rb->MovePosition(at);
    else
        transform()->SetPosition({at.x, at.y, transform()->position().z});
}

void Shovel::DragEnd(PointerDragHandler&, Engine::Vector3) {
    SendHome();
    OnDragEnd.Invoke();
}

// Without a home position the shovel stays where it was released. Through the body just x and y
// are tweened, while the transform branch has to pass the current z along to keep it.
void Shovel::SendHome() {
    TweenUtils::KillAndClear(returnTween, true);
    if (!defaultPosition) return;
    const Engine::Vector3 home = defaultPosition->position();
    if (rb)
        returnTween = Engine::MoveBody(*rb, {home.x, home.y}, returnTime).SetEase(returnEase);
    else
        returnTween =
            Engine::Tween::Move(transform(), {home.x, home.y, transform()->position().z}, returnTime)
                .SetEase(returnEase)
                .SetLink(Owner(*this));
}

// The load alternates: the heap counts only for an empty shovel and the pit only for a full one.
// Touching the heap twice in a row therefore picks up once, and crossing the pit empty drops
// nothing.
void Shovel::OnTriggerEnter2D(Engine::Collider2D& other) {
    Engine::GameObject* touched = other.gameObject();
    if (touched == heapCollider.Get() && !isFull) {
        isFull = true;
        if (pickupSound) pickupSound->Play();
        if (onShovelAsphalt)
            showAsphaltTween = Engine::Tween::Scale(onShovelAsphalt.Get(), 1.f, showAsphaltTime)
                                   .SetEase(showAsphaltEase)
                                   .SetLink(Owner(*this));
    } else if (touched == pitCollider.Get() && isFull) {
        isFull = false;
        if (dropSound) dropSound->Play();
        // The growing tween ends before the scale is zeroed. A quick drop could otherwise leave it
        // running, and it would bring the asphalt back onto an empty shovel.
        TweenUtils::KillAndClear(showAsphaltTween, true);
        if (onShovelAsphalt) onShovelAsphalt->SetLocalScale(Engine::Vector3::Zero());
        // The event comes last, when the shovel is already empty, because a listener may
        // deactivate the shovel in response to the final drop.
        OnDropAsphalt.Invoke();
    }
}

void FillMinigameTutorial::VisitFields(Engine::FieldVisitor& v) {
    v.Field("tutorialLoopTime", tutorialLoopTime);
    v.Field("originalShovel", originalShovel);
    v.Field("fakeShovel", fakeShovel);
    v.Field("dustParticles", dustParticles);
    v.Field("asphaltRenderer", asphaltRenderer);
    v.Field("asphaltStages", asphaltStages);
    v.Field("punch", punch);
    v.Field("path", path);
}

void FillMinigameTutorial::OnDestroy() {
    if (fakeShovel) fakeShovel->OnDropAsphalt.Remove({this, &FillMinigameTutorial::Drop});
    tutorial_.reset();
    RoutineHost::OnDestroy();
}

void FillMinigameTutorial::Run(std::function<void()> completeCallback, int completedStages) {
    onComplete = std::move(completeCallback);
    completed_ = completedStages;
    // One loop is shown for each stage still open: with 4 sprites and 1 stage done, the finger
    // makes 3 trips and the first drop shows sprite index 1.
    loops = static_cast<int>(asphaltStages.size()) - completedStages;
    // With nothing left to show, or no shovel to show it with, the callback runs at once, so the
    // caller is not left waiting.
    if (loops <= 0 || !fakeShovel) {
        auto done = std::move(onComplete);
        onComplete = nullptr;
        if (done) done();
        return;
    }
    // The real shovel is hidden for the demonstration, and Finish brings it back.
    if (originalShovel) originalShovel->gameObject()->SetActive(false);
    fakeShovel->isFull = false;
    if (fakeShovel->onShovelAsphalt) fakeShovel->onShovelAsphalt->SetLocalScale(Engine::Vector3::Zero());
    fakeShovel->gameObject()->SetActive(true);
    stages = static_cast<std::size_t>(completedStages);
    fakeShovel->OnDropAsphalt.Add({this, &FillMinigameTutorial::Drop});
    StopCoroutine(playing);
    playing = StartCoroutine(Play());
}

Engine::Routine FillMinigameTutorial::Play() {
    std::vector<Engine::Vector3> points;
    for (const auto& p : path)
        if (p) points.push_back(p->position());
    if (points.size() < 2) {
        Engine::Log::Error("FillMinigameTutorial on '" + gameObject()->name() + "': a finger path of " +
                           std::to_string(points.size()) + " points; no demonstration");
        // Finish restores the scene and calls the callback, so a path that is too short ends like
        // a completed demonstration.
        Finish();
        co_return;
    }
    auto drag = std::make_shared<::Drag>(points, tutorialLoopTime);
    drag->SetLoops(loops);
    tutorial_ = std::make_unique<Kormo_Tutorials::FingerTutorial>(drag);
    // A chain of one gesture ends by stopping, without its own completion: the gesture's end
    // (after all its loops, once the chain has let the finger go) ends the demonstration.
    Engine::Handle<FillMinigameTutorial> self(this);
    drag->OnComplete([self] {
        if (self) self->Finish();
    });
    tutorial_->Play();
    if (punch && fakeShovel) punch->Scale(fakeShovel->transform());
    // The loop has no end of its own and runs until Finish stops the coroutine. Carrying the fake
    // shovel along with the finger on physics steps lets its own triggers meet the heap and the
    // pit, which is what raises the drops.
    while (true) {
        co_yield Engine::WaitForFixedUpdate{};
        Kormo_Tutorials::Finger* hand = tutorial_ ? tutorial_->FingerTransform() : nullptr;
        // There may be no finger at a given step, in which case the shovel stays where it is and
        // the loop tries again.
        if (!hand || !fakeShovel) continue;
        finger = Engine::Handle<Engine::Transform>(hand->transform());
        PutAt(*fakeShovel, hand->transform()->position());
    }
}

// Advances just the picture and this component's own counter. The real game's progress is
// untouched.
void FillMinigameTutorial::Drop() {
    if (dustParticles) dustParticles->Play();
    if (asphaltRenderer && stages < asphaltStages.size()) asphaltRenderer->SetSprite(asphaltStages[stages]);
    ++stages;
}

void FillMinigameTutorial::Finish() {
    if (fakeShovel) {
        fakeShovel->OnDropAsphalt.Remove({this, &FillMinigameTutorial::Drop});
        fakeShovel->gameObject()->SetActive(false);
    }
    if (originalShovel) originalShovel->gameObject()->SetActive(true);
    StopCoroutine(playing);
    playing = {};
    // The picture goes back to the real progress, since the drops of the demonstration have
    // painted over it. With 2 stages done that is sprite index 1; with none done it is an empty
    // sprite.
    if (asphaltRenderer) {
        if (completed_ > 0 && static_cast<std::size_t>(completed_) <= asphaltStages.size())
            asphaltRenderer->SetSprite(asphaltStages[static_cast<std::size_t>(completed_ - 1)]);
        else
            asphaltRenderer->SetSprite(Engine::Sprite());
    }
    // The callback is moved out and the member cleared before the call, because the callback may
    // lead to another Run, which stores a new one. The explicit null is needed, as a moved-from
    // std::function has no defined content.
    auto done = std::move(onComplete);
    onComplete = nullptr;
    if (done) done();
}

void FillMinigame::VisitFields(Engine::FieldVisitor& v) {
    v.Field("shovel", shovel);
    v.Field("dustParticles", dustParticles);
    v.Field("asphaltRenderer", asphaltRenderer);
    v.Field("asphaltStages", asphaltStages);
    v.Field("tutorial", tutorial);
    v.Field("idleTimer", idleTimer);
}

// Starts the pit from nothing. Without a shovel it reports completion at once, so a listener must
// be registered before this call.
void FillMinigame::Run() {
    completedStages = 0;
    stages = 0;
    if (!shovel) {
        Engine::Log::Error("FillMinigame on '" + gameObject()->name() +
                           "' has no shovel; the pit fills itself");
        OnComplete.Invoke();
        return;
    }
    // Handlers from an earlier run are removed first, or one drop would count as two stages.
    StopListening();
    shovel->OnDragBegin.Add({this, &FillMinigame::StopTimer});
    shovel->OnDragEnd.Add({this, &FillMinigame::StartTimer});
    shovel->OnDropAsphalt.Add({this, &FillMinigame::Fill});
    shovel->gameObject()->SetActive(true);
    // The shovel is placed at home directly, since it may have been hidden anywhere on its way
    // back from the last pit.
    if (shovel->defaultPosition) PutAt(*shovel, shovel->defaultPosition->position());
    shovel->isFull = false;
    if (shovel->onShovelAsphalt) shovel->onShovelAsphalt->SetLocalScale(Engine::Vector3::Zero());
    shovel->Activate();
    StartTimer();
}

void FillMinigame::StopListening() {
    if (!shovel) return;
    shovel->OnDragBegin.Remove({this, &FillMinigame::StopTimer});
    shovel->OnDragEnd.Remove({this, &FillMinigame::StartTimer});
    shovel->OnDropAsphalt.Remove({this, &FillMinigame::Fill});
}

void FillMinigame::Show() {
    gameObject()->SetActive(true);
}

void FillMinigame::Hide() {
    gameObject()->SetActive(false);
    // The last asphalt sprite is cleared, so the next pit does not open already filled.
    if (asphaltRenderer) asphaltRenderer->SetSprite(Engine::Sprite());
}

// The countdown to the demonstration begins at the start of a run, after each drag and after each
// demonstration. Beginning a drag stops it.
void FillMinigame::StartTimer() {
    if (idleTimer) idleTimer->Run({this, &FillMinigame::PlayTutorial}, gameObject());
}

void FillMinigame::StopTimer() {
    if (idleTimer) idleTimer->Stop();
}

// Each drop shows the next sprite, and the drop that uses up the list ends the game: with 3
// sprites, drops one to three show index 0, 1 and 2, and the third completes. With an empty list
// the first drop completes it.
void FillMinigame::Fill() {
    if (dustParticles) dustParticles->Play();
    if (asphaltRenderer && stages < asphaltStages.size()) asphaltRenderer->SetSprite(asphaltStages[stages]);
    ++completedStages;
    ++stages;
    if (stages < asphaltStages.size()) return;
    StopTimer();
    // The last drop happens while the shovel is still being dragged. With the handlers gone, the
    // end of that drag cannot start the idle timer again.
    StopListening();
    shovel->Deactivate();
    shovel->gameObject()->SetActive(false);
    OnComplete.Invoke();
}

void FillMinigame::PlayTutorial() {
    if (!tutorial) return;
    // The callback can come long after this call, so it holds a handle and checks it instead of
    // relying on this object still existing.
    Engine::Handle<FillMinigame> self(this);
    // The timer starts again only while stages remain, so a filled pit gets no further
    // demonstration.
    tutorial->Run(
        [self] {
            if (self && self->stages < self->asphaltStages.size()) self->StartTimer();
        },
        completedStages);
}

void FillPit::VisitFields(Engine::FieldVisitor& v) {
    v.Field("excavator", excavator);
    v.Field("onPitOffsetX", onPitOffsetX);
    v.Field("hideScreenDelay", hideScreenDelay);
    v.Field("leftOrigin", leftOrigin);
    v.Field("fadeTimeForSwitchEnvironment", fadeTimeForSwitchEnvironment);
    v.Field("filledPitSprite", filledPitSprite);
    v.Field("minigame", minigame);
}

void FillPit::OnDestroy() {
    if (minigame) minigame->OnComplete.Remove({this, &FillPit::MinigameDone});
}

// The height comes from the pit and the rest from the left origin, so the excavator drives in and
// out on a level path. An origin at x -12 and a pit at height -1.5 give the point (-12, -1.5).
// Without a pit the origin's own height is used.
Engine::Vector3 FillPit::Origin() const {
    const Engine::Vector3 left = leftOrigin ? leftOrigin->position() : Engine::Vector3{};
    const float y = target ? target->Position().y : left.y;
    return {left.x, y, left.z};
}

void FillPit::Run(Pit* pit, std::function<void()> completeCallback) {
    target = Engine::Handle<Pit>(pit);
    onComplete = std::move(completeCallback);
    // Missing parts do not block the caller: a pit without a game is painted as filled, and the
    // callback runs in either case.
    if (!pit || !minigame) {
        Engine::Log::Error("FillPit on '" + gameObject()->name() +
                           "': " + (pit ? "no shovel game; the pit counts as filled" : "no pit to fill"));
        if (pit) pit->UpdateSprite(filledPitSprite);
        Complete();
        return;
    }
    Engine::Handle<FillPit> self(this);
    if (!excavator) {
        Arrived();
        return;
    }
    // The excavator is moved before it is shown, so it does not flash up at its previous place.
    // Origin reads the target, which is already set above.
    excavator->UpdatePositon(Origin());
    excavator->Show();
    const Engine::Vector3 at = pit->Position();
    // It stops short of the pit by the offset: with the pit at x 3 and an offset of 2, it halts at
    // x 1.
    excavator->MoveTo({at.x - onPitOffsetX, at.y, at.z}).OnComplete([self] {
        if (self) self->Arrived();
    });
}

// The callback is taken out before it is called, so it may start the next pit with Run without its
// new callback being wiped here.
void FillPit::Complete() {
    auto done = std::move(onComplete);
    onComplete = nullptr;
    if (done) done();
}

// Waits for the delay, fades out, runs `dark` behind the covered screen, fades in and then runs
// `visible`. Each half takes half the fade time, so 1 s gives 0.5 s out and 0.5 s in. The handle
// is checked before either callback runs, which is why the callbacks passed in use it without a
// check of their own.
void FillPit::Switch(std::function<void()> dark, std::function<void()> visible) {
    Engine::Handle<FillPit> self(this);
    const float half = fadeTimeForSwitchEnvironment / 2;
    Engine::Tween::DelayedCall(
        hideScreenDelay,
        [self, half, dark = std::move(dark), visible = std::move(visible)] {
            if (!self) return;
            Kormo::ServiceFade::FadeScreen(1, half, [self, half, dark, visible] {
                if (!self) return;
                dark();
                Kormo::ServiceFade::FadeScreen(0, half, [self, visible] {
                    if (self) visible();
                });
            });
        },
        true, gameObject());
}

void FillPit::Arrived() {
    Engine::Handle<FillPit> self(this);
    Switch(
        [self] {
            // The pit's sprite changes and the game appears while the screen is dark, so neither
            // change is seen. The game itself starts only once the picture is back.
            if (self->target) self->target->UpdateSprite(self->filledPitSprite);
            if (self->minigame) self->minigame->Show();
        },
        [self] {
            if (!self->minigame) return;
            // The listener is added before Run, because a game without a shovel completes inside
            // that very call.
            self->minigame->OnComplete.Add({self.Get(), &FillPit::MinigameDone});
            self->minigame->Run();
        });
}

void FillPit::MinigameDone() {
    // The listener is removed after each game, so the next pit adds it afresh and completion is
    // handled once.
    if (minigame) minigame->OnComplete.Remove({this, &FillPit::MinigameDone});
    Engine::Handle<FillPit> self(this);
    Switch(
        [self] {
            if (self->minigame) self->minigame->Hide();
        },
        [self] {
            if (self->excavator) {
                // The drive home holds the excavator itself and not this component, so it can
                // still be hidden at the end if this component is gone by then.
                Engine::Handle<Excavator> excavator = self->excavator;
                self->excavator->MoveTo(self->Origin()).OnComplete([excavator] {
                    if (excavator) excavator->Hide();
                });
            }
            // Completion does not wait for the excavator to drive off. The way home is worked out
            // above, before the callback can set another pit as the target.
            self->Complete();
        });
}

}  // namespace Game::RoadRepair
