// The road tasks, the voice, the task timer, the rain, the coin pool and the score behind
// tasks.h.
#include "game/minigames/taxi/tasks.h"

#include <algorithm>
#include <cctype>

#include "audio/facade/audio_facade.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/scenedata.h"
#include "engine/core/time.h"
#include "framework/utility/utils.h"
#include "game/minigames/taxi/scene.h"
#include "game/toolkit/tween_utils.h"

namespace Game::Taxi {

namespace {

// Labels a log message with the component's type and object, so a call with "CoinsPool" on an
// object named Pool gives "CoinsPool on 'Pool'".
std::string Where(const Engine::Component& c, std::string_view type) {
    return std::string(type) + " on '" + c.gameObject()->name() + "'";
}

// Tweens are linked to the whole game object through this handle, not to the single component that
// starts them.
Engine::Handle<Engine::Object> Owner(Engine::Component* c) {
    return Engine::Handle<Engine::Object>(c->gameObject());
}

}  // namespace

// Turns a spoken phrase into a clip name: letters and digits stay, and each run of other
// characters becomes one underscore. "Let's listen to music" gives "Let_s_listen_to_music". A
// phrase without a letter or digit gives an empty name.
std::string VoiceClipFile(std::string_view phrase) {
    std::string out;
    for (char c : phrase) {
        // The cast matters: isalnum is undefined for negative values, which a plain char can hold
        // for non-ASCII text.
        if (std::isalnum(static_cast<unsigned char>(c)))
            out += c;
        else if (!out.empty() && out.back() != '_')
            out += '_';
    }
    while (!out.empty() && out.back() == '_') out.pop_back();
    return out;
}

// The mascot's voice.

void ZumbelSpeakController::Awake() {
    animator_ = Engine::Handle<Engine::Animator>(GetComponent<Engine::Animator>());
}

// Starts the phrase and the talking animation, schedules StopSpeak for the moment the clip runs
// out, and returns the clip's remaining seconds. When no sound starts, that is 0 and the animation
// is sent back after a zero delay.
float ZumbelSpeakController::Speak(const std::string& phrase) {
    Kormo::AudioController::Release(Kormo::StreamGroup::VOICE);
    Kormo::Audio::PlayingSound::Ref handle =
        Kormo::AudioController::PlayVoice(VoiceClipFile(phrase), 1, false);
    if (animator_) animator_->Play("only_mount_talk", 1);
    const float left = handle ? handle->TimeLeft() : 0;
    // The previous phrase's pending stop has to go first, or it would fire in the middle of the
    // new phrase and end the talking animation early.
    stop_.Kill();
    Engine::Handle<ZumbelSpeakController> self(this);
    stop_ = Engine::Tween::DelayedCall(
        left,
        [self] {
            if (self) self->StopSpeak();
        },
        false, gameObject());
    return left;
}

void ZumbelSpeakController::StopSpeak() {
    if (animator_) animator_->Play("default", 1);
}

TaxiDriverMessageSystem::TaxiDriverMessageSystem() {
    // Each text is also the key to its recording, because Speak derives the clip name from it.
    // Rewording a line here changes the clip that is requested.
    AudioData = {
        {TaxiAction::GAVE_WAY_BEHIND,
         {"Daddy gave way to the car behind us", "We were catching up the car from behind, let's skip it"}},
        {TaxiAction::MUSIC, {"Let's listen to music"}},
        {TaxiAction::OVERTAKE_CAR,
         {"Daddy gave way", "Daddy overtake this car",
          "Daddy. The car in front is going too slow, overtake it", "Let's overtake this car"}},
        {TaxiAction::RAIN, {"Daddy! It started to rain! I think it's time to raise the roof"}},
        {TaxiAction::SMOKE, {"Daddy! There is a lot of smoke, please raise the car window"}},
    };
}

void TaxiDriverMessageSystem::VisitFields(Engine::FieldVisitor& v) {
    v.Field("speakController", speakController);
    v.Field("timer", timer);
}

// Picks one of the action's phrases at random and returns its length in seconds. An action without
// phrases logs a warning and returns 0, as does a missing speaker without the warning, so a task
// goes on in silence.
float TaxiDriverMessageSystem::ZumbelSpeak(TaxiAction action) {
    auto it = AudioData.find(action);
    if (it == AudioData.end() || it->second.empty()) {
        Engine::Log::Warning(Where(*this, "TaxiDriverMessageSystem") + ": no voice line for action " +
                             std::to_string(static_cast<int>(action)));
        return 0;
    }
    const std::string& line = Kormo::Utils::GetRandomElement(it->second);
    return speakController ? speakController->Speak(line) : 0;
}

void TaxiDriverMessageSystem::RunTaskTimer() {
    if (timer) timer->Run();
}

void TaxiDriverMessageSystem::ShowTaskTimer(Engine::Transform* root, float taskTime) {
    if (timer) timer->Show(root, taskTime);
}

void TaxiDriverMessageSystem::HideTaskTimer(bool revard) {
    if (timer) timer->Hide(revard);
}

// The task timer.

void TaskTimer::VisitFields(Engine::FieldVisitor& v) {
    v.Field("root", root);
    v.Field("image", image);
    v.Field("arrowRoot", arrowRoot);
}

// Time is what is left of the task and keeps falling below zero while the dial is updated, which
// is why Hide tests it for being above zero.
void TaskTimer::Update() {
    Time -= Engine::Time::deltaTime();
}

void TaskTimer::Reset() {
    fillTween.Kill();
    rotateTween.Kill();
    if (image) image->fillAmount = 1;
    if (arrowRoot) arrowRoot->SetLocalEulerAngles({0, 0, 0});
}

// Places the dial full at the target and shows it, but starts no sweep; Run does that and takes
// its duration from the Time set here, so Show must come first.
void TaskTimer::Show(Engine::Transform* target, float time) {
    // A flight still under way lands now: its bonus reaches the clock before the dial is reused.
    if (flight_.IsActive()) flight_.Complete();
    flight_ = {};
    Reset();
    // The target only lends its position: the dial is snapped to the target's origin, and then
    // root, when set, becomes its parent.
    if (target) {
        transform()->SetParent(target, false);
        transform()->SetLocalPosition({0, 0, 0});
    }
    if (root) transform()->SetParent(root.Get(), true);
    Time = time;
    gameObject()->SetActive(true);
}

// Sweeps the dial over the time still left, not the full task time. If Show set 10 seconds and one
// has passed, both tweens last 9 seconds, so the sector empties and the hand completes its turn
// together.
void TaskTimer::Run() {
    fillTween.Kill();
    rotateTween.Kill();
    if (image)
        fillTween = Engine::Tween::FillAmount(image.Get(), 0, Time)
                        .SetEase(Engine::Ease::Linear)
                        .SetLink(Owner(this));
    if (arrowRoot) {
        const Engine::Vector3 from = arrowRoot->localEulerAngles();
        rotateTween = Engine::Tween::LocalRotate(arrowRoot.Get(), {from.x, from.y, from.z + 360}, Time)
                          .SetEase(Engine::Ease::Linear)
                          .SetLink(Owner(this));
    }
}

// Freezes the dial, then either hands it over for the bonus or hides it. With a bonus the object
// must stay active, since the dial itself flies to the clock.
void TaskTimer::Hide(bool revard) {
    fillTween.Kill();
    rotateTween.Kill();
    if (revard && Time > 0)
        TaxiDriverSceneController::AddTime(this);
    else
        gameObject()->SetActive(false);
}

// The rain.

void RainEffect::VisitFields(Engine::FieldVisitor& v) {
    v.Field("particles", particles);
    v.Field("skySprites", skySprites);
    v.Field("cloudyObscureFactor", cloudyObscureFactor);
}

// The rain sound is started through the audio controller and is not tied to this object by a link,
// so it is stopped by hand here.
void RainEffect::OnDestroy() {
    if (sound_) sound_->Stop();
    sound_.reset();
    RoutineHost::OnDestroy();
}

// Starts the rain again from the beginning if it is already under way, so one routine at a time
// decides when it ends. On an inactive object the call does nothing.
void RainEffect::Rain(float time) {
    if (!gameObject()->activeInHierarchy()) return;
    if (routine_) StopCoroutine(routine_);
    routine_ = StartCoroutine(Raining(time));
}

// The sky darkens first, and the sound and particles start only after obscureTime. The given time
// counts from there: with an obscureTime of 2 and a time of 10, the rain stops 12 seconds after
// the start.
Engine::Routine RainEffect::Raining(float time) {
    raining_ = true;
    Cloudy();
    co_yield Engine::WaitForSeconds(obscureTime);
    // A restarted rain can find the earlier sound still playing; it must be stopped before its
    // handle is overwritten, or nothing here could stop it later.
    if (sound_) sound_->Stop();
    sound_ = Kormo::AudioController::PlaySound("raining", Kormo::StreamGroup::FX, 1, true);
    if (particles) particles->Play();
    co_yield Engine::WaitForSeconds(time);
    Stop();
}

void RainEffect::Cloudy() {
    ObscureSprites(cloudyObscureFactor, obscureTime);
}

void RainEffect::Stop() {
    raining_ = false;
    if (sound_) sound_->Stop();
    sound_.reset();
    if (particles) particles->Stop();
    ObscureSprites(clearObscureFactor, obscureTime);
}

// Fades every sky sprite to a plain grey with full alpha; a factor of 0.6 gives (0.6, 0.6, 0.6,
// 1). A sprite's own tint is not remembered, so clearing the sky leads to the grey of
// clearObscureFactor.
void RainEffect::ObscureSprites(float factor, float time) {
    for (const auto& sprite : skySprites)
        if (sprite)
            Engine::Tween::ToColor(sprite.Get(), {factor, factor, factor, 1}, time).SetLink(Owner(this));
}

// The score.

void ScorePanel::VisitFields(Engine::FieldVisitor& v) {
    v.Field("coin", coin);
    v.Field("scoreText", scoreText);
    v.Field("punchStrength", punchStrength);
    v.Field("punchTime", punchTime);
    v.Field("ease", ease, EaseValues());
}

// Counts one landed coin. The punch is skipped while one is running, since a second would start
// from an already displaced scale, but the score rises regardless: three coins landing within one
// punch give one punch and three points.
void ScorePanel::Hit() {
    if (coin && !currentTween.IsActive())
        currentTween =
            Engine::Tween::PunchScale(coin.Get(), Engine::Vector3{1, 1, 1} * punchStrength, punchTime, 10, 1)
                .SetEase(ease)
                .SetLink(Owner(this));
    ++score;
    UpdateScoreText();
}

Engine::Vector3 ScorePanel::Position() const {
    return coin ? coin->position() : transform()->position();
}

void ScorePanel::UpdateScoreText() {
    if (scoreText) scoreText->text = std::to_string(score);
}

// The coin pool.

void CoinsPool::VisitFields(Engine::FieldVisitor& v) {
    v.Field("panel", panel);
    v.Field("prefab", prefab);
    v.Field("poolSize", poolSize);
    v.Field("animationTime", animationTime);
    v.Field("ease", ease, EaseValues());
}

void CoinsPool::Awake() {
    // Set before the template check, so with no template the static Throw still finds the pool,
    // and the coin is dropped quietly because MakeCoin returns null.
    instance = Engine::Handle<CoinsPool>(this);
    coins.clear();
    if (!prefab) {
        Engine::Log::Error(Where(*this, "CoinsPool") + ": no coin template; no coin flies to the score");
        return;
    }
    for (int i = 0; i < poolSize; ++i) MakeCoin();
}

void CoinsPool::OnDestroy() {
    // Cleared only if it still points here, because another pool's Awake may have taken the place
    // in the meantime.
    if (instance.Get() == this) instance = {};
}

// Adds one inactive copy to the pool. Inactive means free: GetFree hands out coins by that flag
// alone.
Engine::GameObject* CoinsPool::MakeCoin() {
    if (!prefab) return nullptr;
    Engine::GameObject* copy = Engine::Instantiate(prefab.Get(), transform());
    copy->SetActive(false);
    coins.emplace_back(copy);
    return copy;
}

// Replaces a coin lying in the scene with a pooled one that flies from the same spot. The original
// is switched off even when there is no pool to count it.
void CoinsPool::Throw(Engine::GameObject* original) {
    if (!original) return;
    const Engine::Vector3 from = original->transform()->position();
    original->SetActive(false);
    Throw(from);
}

void CoinsPool::Throw(Engine::Vector3 from) {
    if (CoinsPool* pool = instance.Get())
        pool->ThrowFrom(from);
    else
        Engine::Log::Warning("CoinsPool: no pool in the scene; a coin is not counted");
}

Engine::GameObject* CoinsPool::GetFree() {
    for (const auto& coin : coins)
        if (coin && !coin->activeSelf()) return coin.Get();
    // More coins in flight than the pool holds (a task's three and a car's at once): one more.
    return MakeCoin();
}

// Flies a free coin to the score panel. The destination is read once at the start, so a panel that
// moves during the flight is not followed; without a panel the coin stays where it was thrown for
// animationTime.
void CoinsPool::ThrowFrom(Engine::Vector3 position) {
    Engine::GameObject* coin = GetFree();
    if (!coin) return;
    coin->transform()->SetPosition(position);
    coin->SetActive(true);
    const Engine::Vector3 to = panel ? panel->Position() : position;
    Engine::Handle<Engine::GameObject> c(coin);
    Engine::Handle<ScorePanel> score = panel;
    Engine::Tween::Move(coin->transform(), to, animationTime)
        .SetEase(ease)
        .SetLink(Engine::Handle<Engine::Object>(coin))
        .OnComplete([c, score] {
            // Switching the coin off returns it to the pool. The point is counted here, on
            // landing, and the handles are checked because the coin or the panel may be gone by
            // then.
            if (c) c->SetActive(false);
            Kormo::AudioController::PlaySound("CoinDrop", Kormo::StreamGroup::FX, 1, false);
            if (score) score->Hit();
        });
}

// The tasks.

namespace Tasks {

void TaxiTaskBase::VisitFields(Engine::FieldVisitor& v) {
    v.Field("Time", Time);
    v.Field("timerRoot", timerRoot);
    v.Field("Action", Action, kTaxiActionValues);
}

// A task looks for its manager on its own object, and stays disabled until Run enables it.
void TaxiTaskBase::Awake() {
    Manager = Engine::Handle<TaxiTaskManager>(GetComponent<TaxiTaskManager>());
    SetEnabled(false);
}

// The callback is stored before the task starts, so End finds it however early the task finishes.
// The inner Run is the one the concrete task overrides.
void TaxiTaskBase::Run(Engine::Action callback) {
    onComplete = std::move(callback);
    Run();
}

// Shared start of every task: it resets the countdown, shows the dial, speaks the line and sets
// the dial going. Runned is set last; until then Countdown, Complete and End do nothing.
void TaxiTaskBase::Run() {
    time = Time;
    SetEnabled(true);
    TaxiDriverMessageSystem* messages = Manager ? Manager->MessageSystem.Get() : nullptr;
    if (messages && messages->timer) messages->timer->Show(timerRoot.Get(), Time);
    if (gameObject()->activeInHierarchy()) tipsRoutine = StartCoroutine(Tips());
    if (messages) messages->ZumbelSpeak(Action);
    if (messages && messages->timer) messages->timer->Run();
    Runned = true;
}

void TaxiTaskBase::Update() {
    Countdown();
}

// Runs the task's own clock, separate from the dial's Time, and fails the task when it reaches
// zero.
void TaxiTaskBase::Countdown() {
    if (!Runned) return;
    time -= Engine::Time::deltaTime();
    if (time <= 0) Faile();
}

Engine::Routine TaxiTaskBase::Tips() {
    // The routine is started inside Run before Runned is set, so it waits for the flag first.
    co_yield Engine::WaitUntil([this] { return Runned; });
    co_yield Engine::WaitForSeconds(Manager ? Manager->IdleTime : 0);
    for (;;) {
        ShowTips();
        // The floor of 0.1 seconds keeps an interval of 0 from showing tips without a pause. The
        // loop has no end of its own; Exit stops it.
        co_yield Engine::WaitForSeconds(Manager ? std::max(Manager->TipsInterval, 0.1f) : 1);
    }
}

void TaxiTaskBase::Exit() {
    Runned = false;
    if (tipsRoutine) StopCoroutine(tipsRoutine);
    tipsRoutine = {};
    SetEnabled(false);
}

void TaxiTaskBase::End(bool value) {
    // Once per run: a press after the end, or the end of the countdown after a press, is late.
    if (!Runned) return;
    Engine::Log::Info(std::string("Taxi task ") + std::string(TypeName()) +
                      (value ? " done, " : " missed, ") + std::to_string(time) + " s left");
    TaxiDriverMessageSystem* messages = Manager ? Manager->MessageSystem.Get() : nullptr;
    // The dial is hidden before Exit, and with a true value it turns any time left into a bonus.
    if (messages && messages->timer) messages->timer->Hide(value);
    Exit();
    // The callback is copied and called last, when the task is already closed, so it may start
    // this same task again and replace onComplete without disturbing the call in progress.
    Engine::Action callback = onComplete;
    if (callback) callback();
}

// Dashboard tasks.

void TaxiActionTask::VisitFields(Engine::FieldVisitor& v) {
    TaxiTaskBase::VisitFields(v);
    v.Field("target", target);
    v.Field("buttonType", buttonType, kBtnValues);
}

// Adds or removes the click listener at most once per run: listening_ makes a repeated call
// harmless, so Exit may come without a matching Run. The listener is rebuilt from the same object
// and method so that removal can find it.
void TaxiActionTask::Listen(bool on) {
    if (on == listening_ || !target) return;
    listening_ = on;
    const Engine::Action listener{this, &TaxiActionTask::Complete};
    if (on)
        target->onClick.AddListener(listener);
    else
        target->onClick.RemoveListener(listener);
}

void TaxiActionTask::Run() {
    // Listening starts before the task counts as running; a press in between is dropped by the
    // check in Complete.
    Listen(true);
    TaxiTaskBase::Run();
}

void TaxiActionTask::Exit() {
    Listen(false);
    TaxiTaskBase::Exit();
}

void TaxiActionTask::Complete() {
    if (!Runned) return;
    const Engine::Vector3 from = target ? target->transform()->position() : transform()->position();
    // Throws three coins from the button, each after its own random delay of 0.05 to 0.4 seconds.
    // The position is copied, so the throws do not depend on the button any more.
    for (int i = 0; i < 3; ++i)
        Engine::Tween::DelayedCall(
            Engine::Random::Range(0.05f, 0.4f), [from] { CoinsPool::Throw(from); }, true, gameObject());
    End(true);
}

void TaxiActionTask::ShowTips() {
    InputTips::Instance().ShowTips(buttonType);
}

void RainTask::VisitFields(Engine::FieldVisitor& v) {
    TaxiActionTask::VisitFields(v);
    v.Field("effect", effect);
}

// The effect gets the full task time and follows its own schedule, starting with the darkening, so
// the rain outlasts the countdown by that lead-in.
void RainTask::Run() {
    if (effect) effect->Rain(Time);
    TaxiActionTask::Run();
}

// Traffic tasks.

void TaxiTrafficTask::VisitFields(Engine::FieldVisitor& v) {
    TaxiTaskBase::VisitFields(v);
    v.Field("Traffic", Traffic);
    v.Field("Player", Player);
}

// The car is chosen and shown before the shared start, because CheckCondition and the tips work on
// Car as soon as the task is running. Without a car the task still runs and can only time out or
// be ended by a button.
void TaxiTrafficTask::Run() {
    Car = Engine::Handle<CarController>(GetCar());
    if (CarController* car = Car.Get())
        car->Show();
    else
        Engine::Log::Warning(Where(*this, "TaxiTrafficTask") +
                             ": no bot car to give; the task counts down alone");
    TaxiTaskBase::Run();
}

void TaxiTrafficTask::Update() {
    if (Runned && Car) CheckCondition();
    // CheckCondition may already have ended the task; Countdown then sees Runned cleared and does
    // nothing.
    Countdown();
}

// Sends the bot car back only if it shares the taxi's lane. After a lane change the lanes differ
// and the car is left alone; after a timeout or a button press they may still be the same.
void TaxiTrafficTask::ReturningCheck() {
    CarController* car = Car.Get();
    MainCarController* taxi = Player.Get();
    if (car && taxi && taxi->CurrentPosition == car->Position) car->Return();
}

void TaxiTrafficTask::Complete() {
    // End has the same check, but it comes too late for the coins: without this one, a second
    // press would pick them up again.
    if (!Runned) return;
    if (CarController* car = Car.Get()) car->PickUpCoins();
    ReturningCheck();
    End(true);
}

void TaxiTrafficTask::Faile() {
    if (!Runned) return;
    ReturningCheck();
    End(false);
}

void TaxiTrafficTask::SwipeTip() {
    CarController* car = Car.Get();
    MainCarController* taxi = Player.Get();
    if (car && taxi && car->isBussy)
        InputTips::Instance().SwipeDirectionTip(Traffic.Get(), taxi->CurrentPosition);
}

CarController* OverTakeCarTask::GetCar() {
    if (!Traffic || !Player) return nullptr;
    return Traffic->GetRandomCar(Player->CurrentPosition, MoveDirection::FROM_RIGHT_TO_LEFT);
}

void OverTakeCarTask::CheckCondition() {
    // Leaving the car's lane is the whole condition; neither car's place along the road is looked
    // at.
    if (Player && Car && Player->CurrentPosition != Car->Position) Complete();
}

void OverTakeCarTask::ShowTips() {
    SwipeTip();
}

CarController* SkipCarTask::GetCar() {
    if (!Traffic || !Player) return nullptr;
    return Traffic->GetRandomCar(Player->CurrentPosition, MoveDirection::FROM_LEFT_TO_RIGHT);
}

void SkipCarTask::CheckCondition() {
    if (Player && Car && Player->CurrentPosition != Car->Position) Complete();
}

void SkipCarTask::ShowTips() {
    SwipeTip();
}

void SmokeCarTask::VisitFields(Engine::FieldVisitor& v) {
    TaxiTrafficTask::VisitFields(v);
    v.Field("target", target);
    v.Field("buttonType", buttonType, kBtnValues);
}

// The action is bound to the TaxiTrafficTask part of the object, where Complete is defined, and
// both branches must use the same pair for the removal to match.
void SmokeCarTask::Listen(bool on) {
    if (on == listening_ || !target) return;
    listening_ = on;
    const Engine::Action listener{static_cast<TaxiTrafficTask*>(this), &TaxiTrafficTask::Complete};
    if (on)
        target->onClick.AddListener(listener);
    else
        target->onClick.RemoveListener(listener);
}

void SmokeCarTask::Run() {
    // The direction has to be drawn before the shared Run, which calls GetCar, and GetCar reads
    // it.
    direction = Engine::Random::Range(0, 2) == 0 ? MoveDirection::FROM_LEFT_TO_RIGHT
                                                 : MoveDirection::FROM_RIGHT_TO_LEFT;
    Listen(true);
    TaxiTrafficTask::Run();
    // Comes after the shared Run, because only then is Car this run's car and not the previous
    // one.
    if (CarController* car = Car.Get()) car->EnableSmoke();
}

void SmokeCarTask::Exit() {
    Listen(false);
    TaxiTrafficTask::Exit();
}

CarController* SmokeCarTask::GetCar() {
    if (!Traffic || !Player) return nullptr;
    return Traffic->GetRandomCar(Player->CurrentPosition, direction);
}

void SmokeCarTask::CheckCondition() {
    CarController* car = Car.Get();
    MainCarController* taxi = Player.Get();
    if (!car || !taxi) return;
    // How far the car has moved past the taxi in its own direction; negative while it has yet to
    // reach it. For a car going right to left, a taxi at 2 and a car at -14 give 16, over the
    // limit of 15, so the task fails before its time is up. Exactly 15 does not.
    const float gone =
        direction == MoveDirection::FROM_RIGHT_TO_LEFT ? taxi->X() - car->X() : car->X() - taxi->X();
    if (gone > 15) Faile();
}

void SmokeCarTask::ShowTips() {
    MainCarController* taxi = Player.Get();
    CarController* car = Car.Get();
    if (!taxi) return;
    if (taxi->IsWindowOpen)
        SwipeTip();
    else if (car && car->isBussy)
        InputTips::Instance().ShowTips(buttonType);
}

}  // namespace Tasks

// The task loop.

void TaxiTaskManager::VisitFields(Engine::FieldVisitor& v) {
    RecordField(v, "tasksInterval", tasksInterval);
    v.Field("IdleTime", IdleTime);
    v.Field("TipsInterval", TipsInterval);
    v.Field("MessageSystem", MessageSystem);
    v.Field("traffic", traffic);
    v.Field("coinsLinePrefab", coinsLinePrefab);
}

// Only tasks on the manager's own object are collected, and only once; one added later is not
// given out.
void TaxiTaskManager::Awake() {
    avaibleTasks.clear();
    for (auto* task : gameObject()->GetComponents<Tasks::TaxiTaskBase>()) avaibleTasks.emplace_back(task);
}

void TaxiTaskManager::Run() {
    gameObject()->SetActive(true);
    NextTask();
}

// Opens each round of the loop: a coin line appears, a pause runs, RunRandomTask starts a task,
// and the task's callback comes back here. Killing the old delay keeps a single pause pending.
void TaxiTaskManager::NextTask() {
    ShowCoinLine();
    const float pause = tasksInterval.Next();
    Engine::Handle<TaxiTaskManager> self(this);
    taskDelay.Kill();
    taskDelay = Engine::Tween::DelayedCall(
        pause,
        [self] {
            if (self) self->RunRandomTask();
        },
        true, gameObject());
}

void TaxiTaskManager::RunRandomTask() {
    // A pause that ends after the stop starts nothing: the last seconds are free of tasks.
    if (IsStopped()) return;
    std::vector<Tasks::TaxiTaskBase*> tasks;
    for (const auto& t : avaibleTasks)
        if (t) tasks.push_back(t.Get());
    if (tasks.empty()) {
        Engine::Log::Warning(Where(*this, "TaxiTaskManager") + ": no tasks to give");
        return;
    }
    // The last two tasks are left out of the draw. With A, B, C and D and previous holding A and
    // B, it is C or D; after C, previous holds B and C. Once two different tasks are remembered, a
    // third is needed for the filter to leave a candidate.
    Tasks::TaxiTaskBase* task = Kormo::Utils::GetRandomElement(tasks, [this](Tasks::TaxiTaskBase* t) {
        return std::none_of(previous.begin(), previous.end(), [t](const auto& p) { return p.Get() == t; });
    });
    if (previous.size() >= 2) previous.pop_front();
    previous.emplace_back(task);
    Engine::Log::Info(std::string("Taxi task ") + std::string(task->TypeName()) + " starts");
    Engine::Handle<TaxiTaskManager> self(this);
    task->Run(Engine::Action([self] {
        if (self) self->NextTask();
    }));
}

// Ends the pending pause and switches off the whole object, with the tasks on it. A repeated call
// returns at once.
void TaxiTaskManager::Stop() {
    if (!gameObject()->activeSelf()) return;
    if (taskDelay.IsActive()) taskDelay.Kill();
    gameObject()->SetActive(false);
}

// Cancels only the pause before the next task; one already running is left to finish.
void TaxiTaskManager::StopTasks() {
    taskDelay.Kill();
}

void TaxiTaskManager::ShowCoinLine() {
    if (!coinsLinePrefab) {
        Engine::Log::Warning(Where(*this, "TaxiTaskManager") + ": no coin line template");
        return;
    }
    const Position lane = traffic ? traffic->GetPositionForCoins() : Position::MIDDLE;
    // The line gets no parent, so switching off the manager's object in Stop does not hide coins
    // already on the road.
    Engine::GameObject* line = Engine::Instantiate(coinsLinePrefab.Get(), nullptr);
    line->SetActive(true);
    if (auto* move = line->GetComponent<CoinMove>())
        move->Move(traffic.Get(), lane, 7);
    else
        Engine::Log::Warning(Where(*this, "TaxiTaskManager") + ": the coin line template has no CoinMove");
}

}  // namespace Game::Taxi
