// The pipe board and its stage behind pipes.h.
#include "game/minigames/fireman/pipes.h"

#include <algorithm>
#include <string>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "framework/utility/utils.h"

namespace Game::Fireman {

// Runs the pipe board, where turned pipes are clicked back into place, and the stage that
// interrupts the spraying with it. BrokenPipesStage starts the spraying, stops it after a delay
// and runs a random PipesQuest. The quest turns some pipes away and listens to them, a Pipe
// reports when it is fixed, and the last one completes the quest, so the stage switches the camera
// back and resumes spraying. Delayed calls hold handles, not bare pointers, and check them before
// use. The direction numbers are bits: UpDown is 1 + 2, Sides is 4 + 8.
const std::array<Engine::EnumValue, 6> kDirectionValues{
    {{"Up", 1}, {"Down", 2}, {"UpDown", 3}, {"Left", 4}, {"Right", 8}, {"Sides", 12}}};

namespace {

std::string Where(const Engine::Component& c, std::string_view type) {
    return std::string(type) + " on '" + c.gameObject()->name() + "'";
}

}  // namespace

// One quarter turn clockwise. Ends such as Up need four turns to come round, straight pieces just
// two.
Direction Turned(Direction direction) {
    switch (direction) {
        case Direction::Up:
            return Direction::Right;
        case Direction::Right:
            return Direction::Down;
        case Direction::Down:
            return Direction::Left;
        case Direction::Left:
            return Direction::Up;
        case Direction::UpDown:
            return Direction::Sides;
        case Direction::Sides:
            return Direction::UpDown;
    }
    // Reached by a number outside the enum, which the field below accepts from data; such a pipe
    // keeps its direction however often it turns.
    return direction;
}

// Pipe

void Pipe::VisitFields(Engine::FieldVisitor& v) {
    v.Field("rotator", rotator);
    v.Field("handler", handler);
    v.Field("punch", punch);
    v.Field("targetDirection", targetDirection, kDirectionValues, Engine::EnumNumbers::Accepted);
}

void Pipe::Awake() {
    // The pipe is taken to start out solved; Broke then turns it away from here.
    direction = targetDirection;
}

void Pipe::OnDestroy() {
    DontListenClickEvent();
}

// Turns a fixed pipe so that it cannot end up fixed: a straight piece gets one turn, since two
// would restore it, others one to three. Up turned three times goes Right, Down, Left. The
// guarantee holds only if the pipe stands right when this is called.
void Pipe::Broke() {
    const bool straight = direction == Direction::UpDown || direction == Direction::Sides;
    const int turns = straight ? 1 : Engine::Random::Range(1, 4);
    for (int i = 0; i < turns; ++i) SwitchDirection();
}

void Pipe::Rotate() {
    if (rotator) rotator->Rotate(ROTATION_ANGLE);
}

// The picture and the stored direction must change together; turning one alone would make the
// fixed check disagree with what is seen.
void Pipe::SwitchDirection() {
    Rotate();
    direction = Turned(direction);
}

void Pipe::ListenClickEvent() {
    if (handler) handler->OnClick.Add(Engine::Action(this, &Pipe::OnClick));
}

void Pipe::DontListenClickEvent() {
    if (handler) handler->OnClick.Remove(Engine::Action(this, &Pipe::OnClick));
}

void Pipe::Punch() {
    if (punch) punch->Rotation();
}

void Pipe::Activate() {
    Broke();
    ListenClickEvent();
}

// Three turns reach each of the four single directions: Up to Left goes Right, Down, Left. From
// Up, Sides is out of reach, so the pipe ends at Left and the warning is logged.
void Pipe::ChangeDirection(Direction to) {
    for (int i = 0; i < 3 && direction != to; ++i) SwitchDirection();
    if (direction != to)
        Engine::Log::Warning(Where(*this, "Pipe") + ": no quarter turns lead to direction " +
                             std::to_string(static_cast<int>(to)));
}

void Pipe::CheckDirection() {
    if (IsFixed()) OnFixed.Invoke(*this);
}

void Pipe::OnClick() {
    // Raised before the turn, so the board can move its tip while this pipe still counts as
    // broken.
    onClick.Invoke(*this);
    SwitchDirection();
    if (IsFixed()) {
        // Listening stops before the report, so a further click cannot turn the fixed pipe away
        // again.
        DontListenClickEvent();
        OnFixed.Invoke(*this);
    }
}

// PipesQuest

void PipesQuest::VisitFields(Engine::FieldVisitor& v) {
    v.Field("minBrokenPipes", minBrokenPipes);
    v.Field("maxBrokenPipes", maxBrokenPipes);
    v.Field("pipes", pipes);
    v.Field("tip", tip);
    v.Field("voice", voice);
}

void PipesQuest::OnDestroy() {
    // Pipes not yet fixed still hold delegates to this board, so they are detached before it goes.
    for (const auto& p : brokenPipes)
        if (p) Leave(*p);
    onComplete = nullptr;
}

void PipesQuest::Show() {
    gameObject()->SetActive(true);
}

void PipesQuest::Hide() {
    gameObject()->SetActive(false);
}

void PipesQuest::DisableTip() {
    if (tip) tip->Hide();
}

void PipesQuest::Run(std::function<void()> completeCallback) {
    Show();
    onComplete = std::move(completeCallback);
    std::vector<Engine::Handle<Pipe>> live;
    for (const auto& p : pipes)
        if (p) live.push_back(p);
    // The upper bound is raised by one so that maxBrokenPipes itself can be drawn. Capping at the
    // live pipes also keeps the pick below solvable: with 3 live pipes a draw of 4 becomes 3, so
    // there is an unchosen pipe left for each pick.
    const int count = std::clamp(Engine::Random::Range(minBrokenPipes, maxBrokenPipes + 1), 0,
                                 static_cast<int>(live.size()));
    brokenPipes.clear();
    for (int i = 0; i < count; ++i)
        brokenPipes.push_back(Kormo::Utils::GetRandomElement(live, [this](const Engine::Handle<Pipe>& p) {
            return std::find(brokenPipes.begin(), brokenPipes.end(), p) == brokenPipes.end();
        }));
    Engine::Handle<PipesQuest> self(this);
    breaking_ = Engine::Tween::DelayedCall(
        BROKE_PIPES_DELAY,
        [self] {
            if (self) self->BreakPipes();
        },
        true, gameObject());
}

void PipesQuest::BreakPipes() {
    if (brokenPipes.empty()) {
        // Nothing to fix would hold the game on the board for ever.
        Engine::Log::Error(Where(*this, "PipesQuest") + ": no pipe to break (" +
                           std::to_string(pipes.size()) + " pipes, at least " +
                           std::to_string(minBrokenPipes) + " to break); the board is done");
        Complete();
        return;
    }
    for (const auto& p : brokenPipes) {
        p->OnFixed.Add(Engine::Delegate<void(Pipe&)>(this, &PipesQuest::PipeFixed));
        p->onClick.Add(Engine::Delegate<void(Pipe&)>(this, &PipesQuest::PipeClicked));
        // Broke raises no events, so the list being walked is not changed by PipeFixed during the
        // loop.
        p->Broke();
        p->ListenClickEvent();
    }
    if (voice) voice->Play();
    ArmTip();
}

void PipesQuest::ArmTip() {
    if (brokenPipes.empty()) return;
    tipTarget = Kormo::Utils::GetRandomElement(brokenPipes);
    if (!tip) return;
    // The tap keeps the pipe chosen at this moment, even if tipTarget is picked anew later.
    Engine::Handle<Pipe> wiggled = tipTarget;
    tip->OnTap([wiggled] {
        if (wiggled) wiggled->Punch();
    });
    tip->Show(tipTarget->transform());
}

// A click moves the tip to a random broken pipe, possibly the same one again.
void PipesQuest::PipeClicked(Pipe&) {
    if (tip) tip->Hide();
    ArmTip();
}

void PipesQuest::Leave(Pipe& pipe) {
    pipe.OnFixed.Remove(Engine::Delegate<void(Pipe&)>(this, &PipesQuest::PipeFixed));
    pipe.onClick.Remove(Engine::Delegate<void(Pipe&)>(this, &PipesQuest::PipeClicked));
    pipe.DontListenClickEvent();
}

void PipesQuest::PipeFixed(Pipe& pipe) {
    Leave(pipe);
    // Erased before the tip is armed again, so it cannot point at the pipe just fixed.
    std::erase(brokenPipes, Engine::Handle<Pipe>(&pipe));
    if (tip) tip->Hide();
    if (!brokenPipes.empty()) {
        ArmTip();
        return;
    }
    Complete();
}

void PipesQuest::Complete() {
    tipTarget.Reset();
    // The callback is taken out before it is called, so it runs once, and a new one set from
    // inside it is not wiped afterwards.
    auto done = std::move(onComplete);
    onComplete = nullptr;
    if (done) done();
    Engine::Handle<PipesQuest> self(this);
    // The solved board stays in view for HIDE_DELAY after the callback has run.
    Engine::Tween::DelayedCall(
        HIDE_DELAY,
        [self] {
            if (self) self->Hide();
        },
        true, gameObject());
}

// BrokenPipesStage

void BrokenPipesStage::VisitFields(Engine::FieldVisitor& v) {
    v.Field("brokeDealy", brokeDealy);
    v.Field("cameraSwitchDelay", cameraSwitchDelay);
    v.Field("selector", selector);
    v.Field("extinguishing", extinguishing);
    v.Field("hose", hose);
    v.Field("switcher", switcher);
    v.Field("defaultCamera", defaultCamera);
    v.Field("pipesCamera", pipesCamera);
    v.Field("hydrant", hydrant);
    v.Field("awaibleQuests", awaibleQuests);
}

void BrokenPipesStage::Run() {
    Engine::Handle<BrokenPipesStage> self(this);
    const auto started = [self] {
        if (!self) return;
        // The countdown begins when the spraying reports its start, not when the stage runs, and
        // is kept so that Finish can cancel it.
        self->breaking_ = Engine::Tween::DelayedCall(
            self->brokeDealy,
            [self] {
                if (self) self->BreakPipes();
            },
            true, self->gameObject());
    };
    SprayChosenRoom("BrokenPipesStage", selector, extinguishing, started, [self] {
        if (self) self->Finish();
    });
}

void BrokenPipesStage::SwitchTo(const Engine::Handle<Engine::VirtualCamera>& camera) {
    if (switcher && camera) switcher->SwitchCamera(camera.Get());
}

void BrokenPipesStage::BreakPipes() {
    breaking_ = {};
    extinguishing->Stop();
    if (hose) hose->TurnOff();
    Engine::Handle<BrokenPipesStage> self(this);
    Engine::Tween::DelayedCall(
        cameraSwitchDelay,
        [self] {
            if (self) self->SwitchTo(self->pipesCamera);
        },
        true, gameObject());
    std::vector<Engine::Handle<PipesQuest>> boards;
    for (const auto& q : awaibleQuests)
        if (q) boards.push_back(q);
    if (boards.empty()) {
        Engine::Log::Error(Where(*this, "BrokenPipesStage") + ": no pipe board; the spraying goes on");
        // Taking the normal way out brings the spraying back, so the stage can still finish
        // without a board.
        QuestCompleted();
        return;
    }
    quest = Kormo::Utils::GetRandomElement(boards);
    quest->Run([self] {
        if (self) self->QuestCompleted();
    });
}

void BrokenPipesStage::QuestCompleted() {
    Engine::Handle<BrokenPipesStage> self(this);
    Engine::Tween::DelayedCall(
        cameraSwitchDelay,
        [self] {
            if (self) self->SwitchTo(self->defaultCamera);
        },
        true, gameObject());
    // Both delays start now and run side by side; resuming does not wait for the camera switch.
    Engine::Tween::DelayedCall(
        DELAY_AFTER_QUEST,
        [self] {
            if (self) self->Resume();
        },
        true, gameObject());
}

void BrokenPipesStage::Resume() {
    extinguishing->Run(target.Get(), [self = Engine::Handle<BrokenPipesStage>(this)] {
        if (self) self->Finish();
    });
}

void BrokenPipesStage::Finish() {
    // If the fire is out before the pipes were due to break, the pending break is cancelled;
    // otherwise it would stop the spraying and open a board after the stage was complete.
    if (breaking_.IsActive()) breaking_.Kill();
    breaking_ = {};
    Complete();
}

}  // namespace Game::Fireman
