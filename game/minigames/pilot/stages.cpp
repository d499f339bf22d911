// The pilot game's stages and their controller behind stages.h.
#include "game/minigames/pilot/stages.h"

#include <string>

#include "engine/core/log.h"
#include "framework/scenes/service_fade.h"
#include "game/minigames/pilot/stars.h"
#include "game/minigames/pilot/traffic.h"
#include "game/tutorials/primitives.h"

namespace Game::Pilot {

namespace {

// Runs the mini-game as a chain of stages. PilotSceneController starts one stage at a time and
// hands it its own Next as the callback, so the chain moves on only when the running stage calls
// back; after the last one it switches the scene. Awake merely resets the position, so a first
// call of Next has to start the chain. The stages wait on tweens, coroutines, fades or a timer,
// and their delayed lambdas hold a handle that is checked first, so a destroyed stage is not
// touched.
std::string Where(const Engine::Component& c, std::string_view type) {
    return std::string(type) + " on '" + c.gameObject()->name() + "'";
}

void SetActiveAll(const std::vector<Engine::Handle<Engine::GameObject>>& objects, bool active) {
    for (const auto& o : objects)
        if (o) o->SetActive(active);
}

// Positions are read once, so points that move later do not bend a path already started. Missing
// points are dropped, and the path runs straight on to the next one.
std::vector<Engine::Vector3> PositionsOf(const std::vector<Engine::Handle<Engine::Transform>>& points) {
    std::vector<Engine::Vector3> out;
    for (const auto& p : points)
        if (p) out.push_back(p->position());
    return out;
}

// The flight along the path and, after its delay, the camera's move, as one sequence owned by
// `owner`; `done` runs when both have ended (or the sequence is completed early).
Engine::Sequence Flight(Engine::GameObject* owner, Engine::Transform* plane,
                        const std::vector<Engine::Handle<Engine::Transform>>& path, float planeTime,
                        int resolution, Engine::Transform* camera, Engine::Transform* cameraTo,
                        float cameraTime, float cameraDelay, std::function<void()> done) {
    // Both parts are placed by start time, not one after the other. With a plane time of 5, a
    // camera delay of 2 and a camera time of 4, the sequence ends at 6, when the camera stops. A
    // part whose objects are missing is left out, which can leave the sequence empty.
    Engine::Sequence s = Engine::Tween::Sequence();
    const std::vector<Engine::Vector3> points = PositionsOf(path);
    if (plane && !points.empty())
        s.Insert(0, Engine::Tween::Path(plane, points, planeTime, Engine::PathType::CatmullRom, resolution));
    if (camera && cameraTo)
        s.Insert(cameraDelay, Engine::Tween::Move(camera, cameraTo->position(), cameraTime));
    s.SetLink(Engine::Handle<Engine::Object>(owner));
    s.OnComplete(std::move(done));
    return s;
}

}  // namespace

// The controller.

void PilotSceneController::VisitFields(Engine::FieldVisitor& v) {
    v.Field("sceneSwitcher", sceneSwitcher);
    v.Field("stages", stages);
}

void PilotSceneController::Awake() {
    // One before the first stage, because Next steps forward before it looks.
    enumerator = -1;
    for (std::size_t i = 0; i < stages.size(); ++i)
        if (!stages[i])
            Engine::Log::Error(Where(*this, "PilotSceneController") + ": stage " + std::to_string(i) +
                               " is missing; it is left out");
}

// Starts at most one stage per call. With stages A, missing, C the calls run A at 0, pass over 1
// and run C at 2, and then reach 3, the size, and end the game. An empty list ends it on the first
// call.
void PilotSceneController::Next() {
    if (switched_) return;
    for (;;) {
        ++enumerator;
        if (enumerator >= static_cast<int>(stages.size())) {
            GameEnd();
            return;
        }
        if (PilotStage* stage = stages[static_cast<std::size_t>(enumerator)].Get()) {
            stage->Run({this, &PilotSceneController::Next});
            return;
        }
    }
}

void PilotSceneController::GameEnd() {
    if (switched_) return;
    // Set before the switch, so later calls of Next or GameEnd cannot switch the scene a second
    // time.
    switched_ = true;
    if (sceneSwitcher)
        sceneSwitcher->Switch();
    else
        Engine::Log::Error(Where(*this, "PilotSceneController") + ": no scene switcher; the game cannot end");
}

void CompletionList::Call() {
    // The list is emptied before anything runs. A callback may therefore add an action or call
    // this again without disturbing the loop, and each added action runs once at most.
    const std::vector<Engine::Action> actions = std::move(actions_);
    actions_.clear();
    for (const auto& a : actions)
        if (a) a();
}

// The cutscenes.

void FlightCutscene::VisitFields(Engine::FieldVisitor& v) {
    v.Field("cutsceneHandler", cutsceneHandler);
    v.Field("player", player);
    v.Field("playerAnimationTime", playerAnimationTime);
    v.Field("playerPath", playerPath);
    v.Field("cameraTransform", cameraTransform);
    v.Field("cameraMoveTo", cameraMoveTo);
    v.Field("cameraAnimationTime", cameraAnimationTime);
    v.Field("cameraAnimationDelay", cameraAnimationDelay);
    v.Field("objectsToEnable", objectsToEnable);
    v.Field("objectsToDisable", objectsToDisable);
}

void FlightCutscene::Begin(Engine::Action callback) {
    onComplete.Add(std::move(callback));
    // Skip and Finish do nothing while this is false, so it is set before the handler gets the
    // cutscene.
    running_ = true;
    if (cutsceneHandler) cutsceneHandler->Handle(*this);
}

void FlightCutscene::Fly(int resolution) {
    Engine::Handle<FlightCutscene> self(this);
    sequence =
        Flight(gameObject(), player.Get(), playerPath, playerAnimationTime, resolution, cameraTransform.Get(),
               cameraMoveTo.Get(), cameraAnimationTime, cameraAnimationDelay, [self] {
                   if (self) self->Finish();
               });
}

// Disabling comes first, so an object in both lists ends up active.
void FlightCutscene::SwitchObjects() {
    SetActiveAll(objectsToDisable, false);
    SetActiveAll(objectsToEnable, true);
}

void FlightCutscene::Skip() {
    if (!running_) return;
    // Killing with true completes the sequence, which puts plane and camera at their ends and
    // normally reaches Finish through the completion callback.
    sequence.Kill(true);
    // A sequence with nothing in it may have ended already.
    if (running_) Finish();
}

void FlightCutscene::Finish() {
    if (!running_) return;
    // Cleared before the callbacks, so a Skip made from one of them, or a late completion, does
    // not finish the cutscene again.
    running_ = false;
    Flown();
    onComplete.Call();
}

void PilotStartCutscene::VisitFields(Engine::FieldVisitor& v) {
    FlightCutscene::VisitFields(v);
    v.Field("playerPathResolution", playerPathResolution);
}

void PilotStartCutscene::Run(Engine::Action callback) {
    Begin(std::move(callback));
    Fly(playerPathResolution);
}

void PilotEndCutscene::Run(Engine::Action callback) {
    Begin(std::move(callback));
    // The objects are swapped before take-off, so the flight is seen with the new set.
    SwitchObjects();
    Fly(10);
}

// Interface in and out.

namespace {

// Shows or hides (`showing`) the items from `index` on, one after the other with the sound at
// each; `onComplete` once after the last. The index moves on before an item starts, so an item
// that finishes at once cannot start again from its own completion.
template <class Stage>
void NextInTurn(Stage& stage, const std::vector<Engine::Handle<ShowObject>>& items, SoundBase* sound,
                bool showing) {
    // With items A, missing, C the index goes to 1 and A starts; A's completion passes over the
    // gap and starts C with the index at 3. C's completion finds the list used up and reports the
    // end.
    while (stage.index < static_cast<int>(items.size())) {
        ShowObject* item = items[static_cast<std::size_t>(stage.index++)].Get();
        if (!item) continue;
        Engine::Handle<Stage> self(&stage);
        auto next = [self] {
            if (self) self->Next();
        };
        if (showing)
            item->Show(next);
        else
            item->Hide(next);
        if (sound) sound->Play();
        return;
    }
    // The increment makes the report happen once: the index equals the size only the first time, 3
    // of 3, and is 4 on the next call. An empty list reports at once.
    if (stage.index++ == static_cast<int>(items.size()) && stage.onComplete) stage.onComplete();
}

}  // namespace

void ShowUI::VisitFields(Engine::FieldVisitor& v) {
    v.Field("objectToShow", objectToShow);
    v.Field("showSound", showSound);
}

void ShowUI::Run(Engine::Action callback) {
    onComplete = std::move(callback);
    // Starting from 0 again lets the stage be run more than once.
    index = 0;
    Next();
}

void ShowUI::Next() {
    NextInTurn(*this, objectToShow, showSound.Get(), true);
}

void HideUI::VisitFields(Engine::FieldVisitor& v) {
    v.Field("objectToHide", objectToHide);
    v.Field("hideSound", hideSound);
}

void HideUI::Run(Engine::Action callback) {
    onComplete = std::move(callback);
    index = 0;
    Next();
}

// The same walk as in ShowUI, hiding each item instead; the next one starts when the last has
// finished hiding.
void HideUI::Next() {
    NextInTurn(*this, objectToHide, hideSound.Get(), false);
}

// The buttons slide in.

void ShowControlls::VisitFields(Engine::FieldVisitor& v) {
    v.Field("startDelay", startDelay);
    RecordField(v, "top", top);
    RecordField(v, "bottom", bottom);
    v.Field("showSound", showSound);
}

void ShowControlls::Run(Engine::Action callback) {
    StartCoroutine(Show(std::move(callback)));
}

Engine::Routine ShowControlls::Show(Engine::Action callback) {
    co_yield Engine::WaitForSeconds(startDelay);
    PlayShowSound();
    co_yield Engine::WaitForSeconds(ShowTop());
    PlayShowSound();
    co_yield Engine::WaitForSeconds(ShowBottom());
    if (callback) callback();
}

// Starts the animation and returns its length, which the caller uses as the wait.
float ShowControlls::ShowTop() {
    top.Play();
    return top.Time;
}

float ShowControlls::ShowBottom() {
    bottom.Play();
    return bottom.Time;
}

void ShowControlls::PlayShowSound() {
    if (showSound) showSound->Play();
}

// The buttons lesson.

void ControllsTutorial::VisitFields(Engine::FieldVisitor& v) {
    v.Field("playerMoveTime", playerMoveTime);
    v.Field("player", player);
    v.Field("controlls", controlls);
    v.Field("buttonUp", buttonUp);
    v.Field("buttonDown", buttonDown);
    v.Field("middleLine", middleLine);
    v.Field("cutsceneHandler", cutsceneHandler);
    v.Field("tutorialSound", tutorialSound);
}

// The buttons are separate objects and may live longer than this one, so the listeners are taken
// off here.
void ControllsTutorial::OnDestroy() {
    Listen(false);
    if (tutorial) tutorial->Stop();
    tutorial.reset();
    PilotStage::OnDestroy();
}

void ControllsTutorial::Run(Engine::Action callback) {
    onComplete.Add(std::move(callback));
    // Comes before the first step: enabling runs CheckButtons, which on the middle line opens both
    // buttons and would undo the block set by step 1.
    if (controlls) controlls->SetEnabled(true);
    if (tutorialSound) tutorialSound->Play();
    top = Engine::Handle<Engine::RectTransform>(controlls ? controlls->Top() : nullptr);
    bottom = Engine::Handle<Engine::RectTransform>(controlls ? controlls->Bottom() : nullptr);

    // The button positions are read when the taps are made, so the buttons should have finished
    // sliding in by now.
    const auto tap = [](const Engine::Handle<Engine::RectTransform>& on) {
        auto t = std::make_shared<::Tap>(on ? on->position() : Engine::Vector3{}, false);
        t->SetLoops(-1);
        return std::shared_ptr<Kormo_Tutorials::TutorialPrimitiveBase>(t);
    };
    // The taps follow the plane's round trip: up to the top line, down to the middle, down to the
    // bottom, up to the middle.
    tutorial = std::make_unique<Kormo_Tutorials::FingerTutorial>(
        std::vector<std::shared_ptr<Kormo_Tutorials::TutorialPrimitiveBase>>{tap(top), tap(bottom),
                                                                             tap(bottom), tap(top)});
    step_ = 0;
    Next();
    if (cutsceneHandler) cutsceneHandler->Handle(*this);
}

void ControllsTutorial::Listen(bool on) {
    // Keeps one listener per button; with two, a single press would advance the lesson by two
    // steps.
    if (on == listening_) return;
    listening_ = on;
    for (const auto& button : {buttonUp, buttonDown}) {
        if (!button) continue;
        if (on)
            button->onClick.AddListener({this, &ControllsTutorial::Next});
        else
            button->onClick.RemoveListener({this, &ControllsTutorial::Next});
    }
}

// Should last no less than the wait in PilotPlayerControlls. If CheckButtons ran after step 5,
// with the plane on the middle line, it would open the up button that step had just blocked. The
// tween is kept so that Skip can cancel it.
void ControllsTutorial::WaitThenNext() {
    Engine::Handle<ControllsTutorial> self(this);
    waitTween = Engine::Tween::DelayedCall(
        playerMoveTime,
        [self] {
            if (self) self->Next();
        },
        true, gameObject());
}

// Odd steps wait for a press, even steps for the plane. Both buttons and the timer lead here, so
// the step number alone tells what comes next; from 9 on, calls are ignored.
void ControllsTutorial::Next() {
    if (step_ >= 9) return;
    ++step_;
    switch (step_) {
        case 1:
            // The finger already starts on the first tap, the up button, so it is not advanced
            // here.
            BlockBottom();
            if (tutorial) tutorial->Play();
            Listen(true);
            break;
        case 3:
        case 5:
            // The plane is on the top line at step 3 and on the middle one at step 5; both times
            // the way on is down, so the up button is blocked.
            ShowFinger();
            NextFinger();
            BlockUp();
            break;
        case 7:
            // The plane is now on the bottom line, and the last press takes it back up to the
            // middle.
            ShowFinger();
            NextFinger();
            BlockBottom();
            break;
        case 9:
            Complete();
            break;
        default:  // 2, 4, 6, 8: the child pressed; wait out the plane's move
            HideFinger();
            WaitThenNext();
            break;
    }
}

// Works only between the first step and the end. The waiting call is cancelled first, then the
// plane is sent to the middle line, where the full lesson would have left it and where both
// buttons lead somewhere.
void ControllsTutorial::Skip() {
    if (step_ == 0 || step_ >= 9) return;
    TweenUtils::KillAndClear(waitTween, false);
    if (player && middleLine && player->GetLine() != middleLine.Get()) player->Move(middleLine.Get());
    if (buttonUp) buttonUp->SetInteractable(true);
    if (buttonDown) buttonDown->SetInteractable(true);
    step_ = 9;
    Complete();
}

// Reached from step 9 or from Skip. The listeners go before the callbacks run, so presses in the
// next stage no longer reach the lesson.
void ControllsTutorial::Complete() {
    step_ = 9;
    Listen(false);
    if (tutorial) tutorial->Stop();
    onComplete.Call();
}

void ControllsTutorial::ShowFinger() {
    if (tutorial) tutorial->Show();
}

void ControllsTutorial::HideFinger() {
    if (tutorial) tutorial->Hide();
}

void ControllsTutorial::NextFinger() {
    if (tutorial) tutorial->NextStep();
}

void ControllsTutorial::BlockUp() {
    if (buttonUp) buttonUp->SetInteractable(false);
}

void ControllsTutorial::BlockBottom() {
    if (buttonDown) buttonDown->SetInteractable(false);
}

// The flight.

void ActionStage::VisitFields(Engine::FieldVisitor& v) {
    v.Field("targetGameTime", targetGameTime);
    v.Field("gameTimeTimer", gameTimeTimer);
    v.Field("gameTimeUI", gameTimeUI);
    v.Field("traffic", traffic);
    v.Field("starsController", starsController);
}

// The callback is stored first because without a timer Complete runs before this method returns.
// The dial and the timer get the same time, so the dial fills up as the flight ends.
void ActionStage::Run(Engine::Action callback) {
    onComplete = std::move(callback);
    if (gameTimeUI) gameTimeUI->Run(targetGameTime);
    if (starsController) starsController->SetEnabled(true);
    if (traffic) traffic->SetEnabled(true);
    if (gameTimeTimer)
        gameTimeTimer->Run(targetGameTime, {this, &ActionStage::Complete}, gameObject());
    else {
        Engine::Log::Error(Where(*this, "ActionStage") + ": no flight timer; the flight ends at once");
        Complete();
    }
}

void ActionStage::Complete() {
    if (gameTimeTimer) gameTimeTimer->Stop();
    if (starsController) starsController->SetEnabled(false);
    if (traffic) traffic->SetEnabled(false);
    // Taken out of the field before the call, so a second Complete, such as the timer's after a
    // bound one, finds nothing to run.
    Engine::Action callback = std::move(onComplete);
    onComplete = nullptr;
    if (callback) callback();
}

// The landing.

void EndStage::VisitFields(Engine::FieldVisitor& v) {
    v.Field("playerAnimator", playerAnimator);
    v.Field("playerTransform", playerTransform);
    v.Field("playerOutscreenPosition", playerOutscreenPosition);
    v.Field("landingTime", landingTime);
    v.Field("fadeTime", fadeTime);
    v.Field("objectsToDisable", objectsToDisable);
    v.Field("objectsToEnable", objectsToEnable);
}

// The screen goes dark, Dark rearranges the scene, the screen clears and Land starts; each step
// begins in the completion of the fade before it.
void EndStage::Run(Engine::Action callback) {
    onComplete = std::move(callback);
    Engine::Handle<EndStage> self(this);
    Kormo::ServiceFade::FadeScreen(1, fadeTime, [self] {
        if (self) self->Dark();
    });
}

// Runs under the full fade, so the swap of objects and the jump of the plane are not seen.
void EndStage::Dark() {
    SetActiveAll(objectsToDisable, false);
    SetActiveAll(objectsToEnable, true);
    if (playerTransform && playerOutscreenPosition)
        playerTransform->SetPosition(playerOutscreenPosition->position());
    Engine::Handle<EndStage> self(this);
    Kormo::ServiceFade::FadeScreen(0, fadeTime, [self] {
        if (self) self->Land();
    });
}

void EndStage::Land() {
    if (gameObject()->activeInHierarchy()) StartCoroutine(Landing());
}

void EndStage::HidePlayer() {
    if (playerTransform) playerTransform->gameObject()->SetActive(false);
}

// The wait is landingTime, not the length of the animation, so the two have to be kept in step:
// with a shorter time the plane vanishes before it has landed.
Engine::Routine EndStage::Landing() {
    if (playerAnimator) playerAnimator->SetTrigger(LANDING);
    co_yield Engine::WaitForSeconds(landingTime);
    HidePlayer();
    Engine::Action callback = std::move(onComplete);
    onComplete = nullptr;
    if (callback) callback();
}

// The dial.

void GameTimeUI::VisitFields(Engine::FieldVisitor& v) {
    v.Field("arrowTransform", arrowTransform);
    v.Field("fill", fill);
}

void GameTimeUI::Run(float time) {
    // Clears the old reading at once instead of waiting for the tween's first update.
    UpdateValue(0);
    Engine::Handle<GameTimeUI> self(this);
    Engine::Tween::Float(0, 1, time,
                         [self](float value) {
                             if (self) self->UpdateValue(value);
                         })
        .SetEase(Engine::Ease::Linear)
        .SetLink(Engine::Handle<Engine::Object>(gameObject()));
}

// Expects a share from 0 to 1: at 0.25 the arrow stands at -90 degrees and the fill at a quarter.
void GameTimeUI::UpdateValue(float value) {
    if (arrowTransform) arrowTransform->SetLocalEulerAngles({0, 0, -360 * value});
    if (fill) fill->fillAmount = value;
}

}  // namespace Game::Pilot
