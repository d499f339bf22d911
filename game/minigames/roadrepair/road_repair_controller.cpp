// The road-repair flow and its cutscenes behind road_repair_controller.h.
#include "game/minigames/roadrepair/road_repair_controller.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/fields.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "game/minigames/roadrepair/roll_pits.h"
#include "game/scenes/scenes.h"
#include "game/toolkit/tween_utils.h"

namespace Game::RoadRepair {

namespace {

// Carries the mini-game from the draw of the pits to the scene change. The controller draws its
// pits in Awake and starts the intro in Start; from there each step hands the next one over as a
// completion callback: pits, roller, lines, outro, scene switch. A stage or cutscene that isn't
// set is passed over, so the chain still reaches its end. Each cutscene gathers its moves into one
// sequence whose completion calls the CompletionChain, and a skip has to reach that chain too, or
// the game would stand still.
void SetActive(const std::vector<Engine::Handle<Engine::GameObject>>& objects, bool active) {
    for (const auto& o : objects)
        if (o) o->SetActive(active);
}

}  // namespace

void MoveTween::VisitFields(Engine::FieldVisitor& v) {
    v.Field("target", target);
    v.Field("moveTo", moveTo);
    v.Field("moveSpeed", moveSpeed);
    v.Field("delay", delay);
    v.Field("ease", ease, EaseValues());
}

Engine::TweenHandle MoveTween::Move() const {
    if (!target || !moveTo) return {};
    const Engine::Vector3 from = target->position();
    const Engine::Vector3 to = moveTo->position();
    // Only x and y count for the length, though the tween ends on the destination's z as well. A
    // target 3 across and 4 up at speed 2 covers 5 units in 2.5 seconds; a speed of zero or less
    // gives a time of 0 instead of a division by it.
    const float distance = std::hypot(to.x - from.x, to.y - from.y);
    const float time = moveSpeed > 0 ? distance / moveSpeed : 0;
    return Engine::Tween::Move(target.Get(), to, time).SetDelay(delay).SetEase(ease);
}

void CompletionChain::Call() {
    // A second Call finds the list empty and does nothing. An action added while these run waits
    // for the next Call.
    std::vector<Engine::Action> actions = std::move(actions_);
    actions_.clear();
    for (const auto& a : actions) a();
}

void RoadRepairStartCutscene::VisitFields(Engine::FieldVisitor& v) {
    v.Field("cutsceneHandler", cutsceneHandler);
    v.Field("objectToDisable", objectToDisable);
    v.Field("cameraMoveDelay", cameraMoveDelay);
    RecordField(v, "cameraMove", cameraMove);
    v.Field("carsMove", carsMove);
    v.Field("carsBeeps", carsBeeps);
}

void RoadRepairStartCutscene::Run(Engine::Action action) {
    // Adds to the chain, so actions registered before Run are kept and called ahead of this one.
    OnComplete(std::move(action));
    if (cutsceneHandler) cutsceneHandler->Handle(*this);
    sequence = Engine::Tween::Sequence();
    // The cars share start time 0, while the camera is appended and waits for the longest of them:
    // with cars of 2 and 3 seconds it sets off at 3. Moves without a target or destination come
    // back inactive and are left out.
    for (const MoveTween& car : carsMove)
        if (Engine::TweenHandle move = car.Move(); move.IsActive()) sequence.Insert(0, move);
    if (Engine::TweenHandle camera = cameraMove.Move(); camera.IsActive()) sequence.Append(camera);
    Engine::Handle<RoadRepairStartCutscene> self(this);
    sequence.SetLink(Engine::Handle<Engine::Object>(gameObject())).OnComplete([self] {
        if (self) self->Complete();
    });
    PlayCarsSound();
}

// Works through the sequence's own completion, so Complete still stops the sound, disables the
// objects and calls the chain.
void RoadRepairStartCutscene::Skip() {
    TweenUtils::KillAndClear(sequence, true);
}

void RoadRepairStartCutscene::Complete() {
    StopCarsSound();
    DisableObjects();
    onComplete.Call();
}

void RoadRepairStartCutscene::PlayCarsSound() {
    if (carsBeeps) carsBeeps->Play();
}

void RoadRepairStartCutscene::StopCarsSound() {
    if (carsBeeps) carsBeeps->Stop();
}

void RoadRepairStartCutscene::DisableObjects() {
    SetActive(objectToDisable, false);
}

void RoadRepairEndCutscene::VisitFields(Engine::FieldVisitor& v) {
    v.Field("cutsceneHandler", cutsceneHandler);
    v.Field("repairman", repairman);
    v.Field("objectToEnable", objectToEnable);
    v.Field("carsMove", carsMove);
    v.Field("carsSound", carsSound);
}

void RoadRepairEndCutscene::Run(Engine::Action action) {
    // Set empties the chain first, so it has to come before Handle: an action added through
    // OnComplete during Handle would otherwise be lost.
    onComplete.Set(std::move(action));
    if (cutsceneHandler) cutsceneHandler->Handle(*this);
    EnableObjects();
    PlayCarsSound();
    if (repairman) repairman->HandsUp();
    sequence = Engine::Tween::Sequence();
    for (const MoveTween& car : carsMove)
        if (Engine::TweenHandle move = car.Move(); move.IsActive()) sequence.Insert(0, move);
    Engine::Handle<RoadRepairEndCutscene> self(this);
    sequence.SetLink(Engine::Handle<Engine::Object>(gameObject())).OnComplete([self] {
        if (self) self->Complete();
    });
}

// The sequence is left running. When it ends, Complete stops the sound and finds the chain already
// taken, so the same actions aren't called twice.
void RoadRepairEndCutscene::Skip() {
    onComplete.Call();
}

void RoadRepairEndCutscene::Complete() {
    StopCarsSound();
    onComplete.Call();
}

void RoadRepairEndCutscene::PlayCarsSound() {
    if (carsSound) carsSound->Play();
}

void RoadRepairEndCutscene::StopCarsSound() {
    if (carsSound) carsSound->Stop();
}

void RoadRepairEndCutscene::EnableObjects() {
    SetActive(objectToEnable, true);
}

void RoadRepairController::VisitFields(Engine::FieldVisitor& v) {
    v.Field("startCutscene", startCutscene);
    v.Field("endCutscene", endCutscene);
    v.Field("sceneSwitcher", sceneSwitcher);
    v.Field("targetPitsCount", targetPitsCount);
    v.Field("avaiblePits", avaiblePits);
    v.Field("fixPitsStage", fixPitsStage);
    v.Field("rollPitsStage", rollPitsStage);
    v.Field("drawLinesStage", drawLinesStage);
}

void RoadRepairController::Awake() {
    GenerateQuest();
}

void RoadRepairController::Start() {
    PlayStartCutscene();
}

void RoadRepairController::GenerateQuest() {
    const std::string where = "RoadRepairController on '" + gameObject()->name() + "'";
    // Empty handles go first, so that the count covers real pits and the draw and Hide below need
    // no check.
    std::erase_if(avaiblePits, [](const Engine::Handle<Pit>& p) { return !p; });
    const int have = static_cast<int>(avaiblePits.size());
    if (targetPitsCount > have || targetPitsCount < 1) {
        // The lower bound falls to 0 when there are no pits, which keeps the clamp's range valid.
        // With 3 pits, a target of 5 becomes 3 and a target of 0 becomes 1; with none it becomes 0
        // and the pit list stays empty.
        const int count = std::clamp(targetPitsCount, std::min(1, have), have);
        Engine::Log::Error(where + ": " + std::to_string(targetPitsCount) + " pits to repair with " +
                           std::to_string(have) + " pits on the street; repairing " + std::to_string(count));
        targetPitsCount = count;
    }
    pits.clear();
    for (int i = 0; i < targetPitsCount; ++i) {
        // A draw without repeats: each pit drawn leaves the list, so it can't come up again and
        // what remains is the set to hide. The index is used unchecked, which relies on Range
        // leaving out its upper end.
        const int index = Engine::Random::Range(0, static_cast<int>(avaiblePits.size()));
        pits.push_back(avaiblePits[static_cast<std::size_t>(index)]);
        avaiblePits.erase(avaiblePits.begin() + index);
    }
    for (const auto& p : avaiblePits) p->Hide();
}

Engine::Action RoadRepairController::Step(void (RoadRepairController::*step)()) {
    Engine::Handle<RoadRepairController> self(this);
    return [self, step] {
        if (self) ((*self.Get()).*step)();
    };
}

void RoadRepairController::PlayStartCutscene() {
    if (!startCutscene) {
        Run();
        return;
    }
    startCutscene->Run(Step(&RoadRepairController::Run));
}

void RoadRepairController::Run() {
    FixPits();
}

void RoadRepairController::FixPits() {
    if (!fixPitsStage) {
        Engine::Log::Error("RoadRepairController on '" + gameObject()->name() +
                           "': no pit stage; the pits stay");
        RollPits();
        return;
    }
    Engine::Action next = Step(&RoadRepairController::RollPits);
    fixPitsStage->Run(pits, [next] { next(); });
}

void RoadRepairController::RollPits() {
    if (!rollPitsStage) {
        DrawLines();
        return;
    }
    Engine::Action next = Step(&RoadRepairController::DrawLines);
    rollPitsStage->Run(pits, [next] { next(); });
}

void RoadRepairController::DrawLines() {
    if (!drawLinesStage) {
        PlayEndCutscene();
        return;
    }
    Engine::Action next = Step(&RoadRepairController::PlayEndCutscene);
    drawLinesStage->Run([next] { next(); });
}

void RoadRepairController::PlayEndCutscene() {
    if (!endCutscene) {
        GameEnd();
        return;
    }
    endCutscene->Run(Step(&RoadRepairController::GameEnd));
}

void RoadRepairController::GameEnd() {
    // The outro's chain and the operation bound for scene data both lead here, so the flag is set
    // before the switch to keep a second call from switching again.
    if (ended_) return;
    ended_ = true;
    if (!sceneSwitcher) {
        Kormo::SceneLoader::SwitchToScene(Kormo::Scenes::SchoolRoom, -1);
        return;
    }
    Kormo::SceneLoader::SwitchToScene(sceneSwitcher->target, sceneSwitcher->fadeDuration);
}

}  // namespace Game::RoadRepair
