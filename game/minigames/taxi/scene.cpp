// The taxi game's controller, clock and intro stages behind scene.h.
#include "game/minigames/taxi/scene.h"

#include <algorithm>
#include <string>

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "framework/scenes/scene_loader.h"
#include "game/toolkit/tween_utils.h"
#include "game/tutorials/primitives.h"

namespace Game::Taxi {

namespace {

// Builds the prefix of this file's error messages, for example "EnterFieldStage on 'Intro'" for a
// component on an object named Intro.
std::string Where(const Engine::Component& c, std::string_view type) {
    return std::string(type) + " on '" + c.gameObject()->name() + "'";
}

// The handle that ties a tween to the component's game object, so the tween does not go on driving
// a scene object after its owner is destroyed.
Engine::Handle<Engine::Object> Owner(Engine::Component* c) {
    return Engine::Handle<Engine::Object>(c->gameObject());
}

}  // namespace

// The clock.

void Timer::VisitFields(Engine::FieldVisitor& v) {
    v.Field("arrow", arrow);
    v.Field("avaibleTime", avaibleTime);
}

// Starts the dial: the arrow makes one full clockwise turn in maxTime seconds, and the bar fills
// to the share of shown in max. On a clock at zero, Run(60, 30) gives a turn of 60 seconds and a
// half-full bar. A max of zero or less becomes 1, which keeps the division in Fill valid.
void Timer::Run(float max, float shown) {
    maxTime = max > 0 ? max : 1;
    tween.Kill();
    if (arrow) {
        arrow->SetLocalEulerAngles({0, 0, 0});
        // The tween must outlive its own completion, since Stop rewinds it and Pause may query it
        // later.
        tween = Engine::Tween::LocalRotate(arrow.Get(), {0, 0, -360}, maxTime)
                    .SetEase(Engine::Ease::Linear)
                    .SetAutoKill(false)
                    .SetLink(Owner(this));
    }
    time += shown;
    Fill();
}

void Timer::AddTime(float amount) {
    time += amount;
    Fill();
}

// Moves the bar to time / maxTime. The share is also the duration in seconds, so 45 of 60 gives
// 0.75 reached in 0.75 seconds. time is the total granted, not what is left; the passing of time
// shows on the arrow alone.
void Timer::Fill() {
    if (!avaibleTime) return;
    const float share = time / maxTime;
    // The earlier fill is killed first, otherwise two tweens would write the same amount.
    fill_.Kill();
    fill_ = Engine::Tween::FillAmount(avaibleTime.Get(), share, std::max(share, 0.f)).SetLink(Owner(this));
}

void Timer::Stop() {
    tween.Rewind();
}

// Checks the tween's state first, so repeating the same call changes nothing.
void Timer::Pause(bool pause) {
    if (pause && tween.IsPlaying())
        tween.Pause();
    else if (!pause && !tween.IsPlaying())
        tween.Play();
}

// Where a bonus flies to: the arrow, or the clock's own object when there is no arrow.
Engine::Vector3 Timer::Position() const {
    return arrow ? arrow->position() : transform()->position();
}

// The controller.

void TaxiDriverSceneController::VisitFields(Engine::FieldVisitor& v) {
    SceneController::VisitFields(v);
    v.Field("maxGameTime", maxGameTime);
    v.Field("gameTime", gameTime);
    v.Field("endGameTimeWithoutTasks", endGameTimeWithoutTasks);
    v.Field("taskManager", taskManager);
    v.Field("traffic", traffic);
    v.Field("player", player);
    v.Field("timer", timer);
}

void TaxiDriverSceneController::Awake() {
    // Registers this controller for the static AddTime, which has no other way to reach it. A
    // later Awake replaces the registration.
    instance = Engine::Handle<TaxiDriverSceneController>(this);
    time = 0;
    isRunned = false;
    SceneController::Awake();
}

void TaxiDriverSceneController::OnDestroy() {
    // Clears the registration only if it is still this one, so a controller that has taken over
    // stays registered.
    if (instance.Get() == this) instance = {};
}

// Advances to the next stage that still exists and runs it; null entries are skipped. Once the
// list is exhausted, or if it is empty, the drive itself starts. The index is raised before use,
// so it has to begin at -1 for stage 0 to run.
void TaxiDriverSceneController::Next() {
    ++enumerator;
    while (enumerator < static_cast<int>(stages.size())) {
        if (StageBase* stage = stages[static_cast<std::size_t>(enumerator)].Get()) {
            stage->Run(this);
            return;
        }
        ++enumerator;
    }
    Run();
}

void TaxiDriverSceneController::End() {
    if (ended_) return;
    ended_ = true;
    SceneController::End();
}

// Enables the taxi, then starts the clock and the tasks. A missing taxi is logged but does not
// hold back the rest. Update does nothing until isRunned is set here.
void TaxiDriverSceneController::Run() {
    if (isRunned) return;
    if (player)
        player->SetEnabled(true);
    else
        Engine::Log::Error(Where(*this, "TaxiDriverSceneController") + ": no taxi; the drive has no car");
    StartTimer();
    if (taskManager) taskManager->Run();
    isRunned = true;
}

void TaxiDriverSceneController::StartTimer() {
    // The scale is maxGameTime while the bar shows gameTime, which leaves room on the dial for
    // bonuses.
    if (timer) timer->Run(maxGameTime, gameTime);
}

void TaxiDriverSceneController::Update() {
    if (!isRunned) return;
    time += Engine::Time::deltaTime();
    // Tasks stop endGameTimeWithoutTasks seconds before the end: with a gameTime of 60 and a
    // margin of 10, from second 50 on. Stop is called on every frame of that margin, so it must
    // tolerate repeats.
    if (gameTime <= time + endGameTimeWithoutTasks && taskManager) taskManager->Stop();
    if (time >= gameTime) {
        // Cleared before End, so later frames return at the top.
        isRunned = false;
        End();
    }
}

void TaxiDriverSceneController::AddTime(TaskTimer* taskTimer) {
    if (!taskTimer) return;
    // Without a live controller nobody can take the bonus, so the pickup is just hidden.
    if (TaxiDriverSceneController* controller = instance.Get())
        controller->AddTime(taskTimer->transform(), taskTimer->Time);
    else
        taskTimer->gameObject()->SetActive(false);
}

// Lengthens the drive by bonus, capped at maxGameTime, and flies the pickup to the clock. gameTime
// grows at once, but the bar follows when the pickup lands a second later. When the cap is already
// reached, the pickup is hidden without a flight.
void TaxiDriverSceneController::AddTime(Engine::Transform* target, float bonus) {
    if (!target) return;
    if (gameTime >= maxGameTime) {
        target->gameObject()->SetActive(false);
        return;
    }
    const float before = gameTime;
    gameTime += bonus;
    float shown = bonus;
    if (gameTime > maxGameTime) {
        gameTime = maxGameTime;
        // The clock gets only the part that fitted: with a maximum of 60, a gameTime of 50 and a
        // bonus of 15, gameTime becomes 60 and shown is 10.
        shown = maxGameTime - before;
    }
    // The landing callback holds handles rather than raw pointers, because the pickup or the clock
    // may be gone by then.
    Engine::Handle<Engine::GameObject> flying(target->gameObject());
    Engine::Handle<Timer> clock = timer;
    const Engine::Vector3 to = timer ? timer->Position() : target->position();
    Engine::TweenHandle flight = Engine::Tween::Move(target, to, 1)
                                     .SetLink(Engine::Handle<Engine::Object>(target->gameObject()))
                                     .OnComplete([flying, clock, shown] {
                                         if (clock) clock->AddTime(shown);
                                         if (flying) flying->SetActive(false);
                                     });
    if (auto* taskTimer = target->GetComponent<TaskTimer>()) taskTimer->SetFlight(flight);
}

// The taxi drives in.

void EnterFieldStage::VisitFields(Engine::FieldVisitor& v) {
    v.Field("target", target);
    v.Field("targetPosition", targetPosition);
    v.Field("moveTime", moveTime);
}

void EnterFieldStage::OnEnable() {
    if (!IsValid()) return;
    if (!target || !targetPosition) {
        Engine::Log::Error(Where(*this, "EnterFieldStage") + ": no taxi or place; the stage is passed over");
        // Completing here keeps a badly set up scene from waiting on this stage for good.
        Complete();
        return;
    }
    Engine::Handle<EnterFieldStage> self(this);
    Engine::Tween::Move(target.Get(), targetPosition->position(), moveTime)
        .SetEase(Engine::Ease::Linear)
        .SetLink(Owner(this))
        .OnComplete([self] {
            // A stage destroyed or disabled during the move must not complete.
            if (self && self->enabled()) self->Complete();
        });
}

// The interface slides in.

void MoveAnimation::VisitFields(Engine::FieldVisitor& v) {
    v.Field("targetPosition", targetPosition);
    v.Field("Target", Target);
    v.Field("Ease", Ease, EaseValues());
    v.Field("Time", Time);
}

// Starts the slide and returns its length for the caller to wait on. The length is returned even
// when the target is gone, so the pace of the sequence stays the same.
float MoveAnimation::Play() {
    if (Engine::RectTransform* t = Target.Get())
        Engine::Tween::AnchorPos(t, targetPosition, Time)
            .SetEase(Ease)
            .SetLink(Engine::Handle<Engine::Object>(t->gameObject()));
    return Time;
}

void ShowUIStage::VisitFields(Engine::FieldVisitor& v) {
    v.Field("showSound", showSound);
    v.Field("animations", animations);
}

void ShowUIStage::OnEnable() {
    if (!IsValid()) return;
    if (animations.empty()) {
        Complete();
        return;
    }
    Engine::StartCoroutine(*this, Show());
}

// Plays the slides one after another, each with the sound, so two slides of 0.5 seconds complete
// the stage after about one second. The loop holds a reference into animations across the waits,
// so the list must not change meanwhile.
Engine::Routine ShowUIStage::Show() {
    for (MoveAnimation& animation : animations) {
        if (showSound) showSound->Play();
        co_yield Engine::WaitForSeconds(animation.Play());
    }
    Complete();
}

// The lesson.

void ButtonTutorial::VisitFields(Engine::FieldVisitor& v) {
    v.Field("button", button);
    v.Field("targetPosition", targetPosition);
}

// Arms one lesson step: listens for the click, then makes the button pressable. Stop runs first,
// so a second Start does not leave two listeners. A missing button counts as completed at once,
// which lets the lesson move on.
void ButtonTutorial::Start() {
    Stop();
    Engine::Button* b = button.Get();
    if (!b) {
        Completed = true;
        return;
    }
    // The record lives in the stage's list, which does not change while the lesson runs; the
    // flag it sets is read by the lesson routine.
    listener_ = Engine::Action{[this] { Complete(); }};
    b->onClick.AddListener(listener_);
    b->SetInteractable(true);
}

void ButtonTutorial::Stop() {
    if (listener_ && button) button->onClick.RemoveListener(listener_);
    listener_ = nullptr;
}

// Runs on the click. The button is blocked again and stays so until Finish unblocks the whole
// sequence.
void ButtonTutorial::Complete() {
    Stop();
    Block();
    Completed = true;
}

void ButtonTutorial::Block() {
    if (button) button->SetInteractable(false);
}

void ButtonTutorial::Unblock() {
    if (button) button->SetInteractable(true);
}

Engine::Transform* ButtonTutorial::Transform() const {
    return button ? button->transform() : nullptr;
}

void ControllsTutorialStage::VisitFields(Engine::FieldVisitor& v) {
    v.Field("onStart", onStart);
    v.Field("sequence", sequence);
    v.Field("target", target);
    v.Field("middleLine", middleLine);
    v.Field("moveTime", moveTime);
    v.Field("cutsceneHandler", cutsceneHandler);
}

// Adds an action after those already registered instead of replacing them; Finish runs the chain
// once.
void ControllsTutorialStage::OnComplete(Engine::Action action) {
    Engine::Action before = onComplete;
    onComplete = Engine::Action{[before, action] {
        if (before) before();
        if (action) action();
    }};
}

void ControllsTutorialStage::OnEnable() {
    if (!IsValid() || finished_) return;
    onStart.Invoke();
    std::vector<std::shared_ptr<Kormo_Tutorials::TutorialPrimitiveBase>> taps;
    for (ButtonTutorial& b : sequence) {
        b.Completed = false;
        b.Block();
        // Every step gets a tap, even one without a button, so the finger's steps stay in line
        // with the indexes of sequence.
        auto tap =
            std::make_shared<::Tap>(b.Transform() ? b.Transform()->position() : Engine::Vector3{}, false);
        tap->SetLoops(-1);
        taps.push_back(tap);
    }
    if (sequence.empty()) {
        Engine::Log::Error(Where(*this, "ControllsTutorialStage") +
                           ": no lesson buttons; the lesson is passed over");
        Finish();
        return;
    }
    finger = std::make_unique<Kormo_Tutorials::FingerTutorial>(std::move(taps));
    // No step has begun yet; Finish checks for this before using current as an index.
    current = -1;
    routine = Engine::StartCoroutine(*this, Lesson());
    if (cutsceneHandler) cutsceneHandler->Handle(*this);
}

void ControllsTutorialStage::MoveTarget(Engine::Transform* to) {
    if (!target || !to) return;
    // Ends the previous move, so two tweens never pull the target at the same time.
    TweenUtils::KillAndClear(moveTween, false);
    moveTween = Engine::Tween::Move(target.Get(), to->position(), moveTime).SetLink(Owner(this));
}

// For each step, waits for the click, hides the finger while the target moves, then shows it on
// the next step. The wait lasts moveTime even when a step has no target position.
Engine::Routine ControllsTutorialStage::Lesson() {
    if (finger) finger->Play();
    for (std::size_t i = 0; i < sequence.size(); ++i) {
        current = static_cast<int>(i);
        sequence[i].Start();
        co_yield Engine::WaitUntil([this, i] { return sequence[i].Completed; });
        if (finger) finger->Hide();
        MoveTarget(sequence[i].targetPosition.Get());
        co_yield Engine::WaitForSeconds(moveTime);
        if (finger) {
            finger->Show();
            finger->NextStep();
        }
    }
    Finish();
}

// Ends the lesson early. The routine is stopped before Finish, or it would go on to arm further
// steps; the target is sent to the middle line wherever the lesson had placed it.
void ControllsTutorialStage::Skip() {
    if (finished_ || !enabled()) return;
    if (finger) finger->Stop();
    if (routine) Engine::StopCoroutine(routine);
    routine = {};
    for (ButtonTutorial& b : sequence) b.Stop();
    MoveTarget(middleLine.Get());
    Finish();
}

void ControllsTutorialStage::Finish() {
    if (finished_) return;
    // Set before the callback runs, so a callback that calls Skip or Finish returns at once.
    finished_ = true;
    // Buttons the lesson never reached are still blocked from OnEnable, so all of them are
    // released here.
    for (ButtonTutorial& b : sequence) b.Unblock();
    if (current >= 0 && current < static_cast<int>(sequence.size()))
        sequence[static_cast<std::size_t>(current)].Stop();
    // The callback is taken out and cleared before the call, and it runs ahead of Complete.
    Engine::Action callback = onComplete;
    onComplete = nullptr;
    if (callback) callback();
    Complete();
}

void ControllsTutorialStage::OnDisable() {
    if (!finger) return;
    // The finger's object is fetched while the tutorial still exists; after reset there would be
    // nothing left to ask for it.
    Kormo_Tutorials::Finger* shown = finger->FingerTransform();
    finger->Stop();
    if (shown) Engine::Object::Destroy(shown->gameObject());
    finger.reset();
}

void ControllsTutorialStage::OnDestroy() {
    // The click listeners capture pointers into this stage's list, so they must be removed before
    // the list is destroyed, as the buttons may live longer.
    for (ButtonTutorial& b : sequence) b.Stop();
    if (finger) finger->Stop();
    finger.reset();
}

// The end of the prologue.

void EndOfPrologue::VisitFields(Engine::FieldVisitor& v) {
    v.Field("anotherScriptsToEnable", anotherScriptsToEnable);
}

void EndOfPrologue::OnEnable() {
    if (!IsValid()) return;
    for (const auto& c : anotherScriptsToEnable)
        if (c) c->SetEnabled(true);
}

}  // namespace Game::Taxi
