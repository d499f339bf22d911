// The expedition's flow and its stages other than the heaps' play, behind
// astronaut_controller.h.
#include "game/minigames/astronaut/astronaut_controller.h"

#include <algorithm>
#include <string>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/tween/tween.h"
#include "game/scenes/scenes.h"

namespace Game::Astronaut {

namespace {

using Engine::WaitForSeconds;

// The stage sequences are linked to this object. A null component gives an empty handle instead of
// a dereference.
Engine::Handle<Engine::Object> Owner(const Engine::Component* c) {
    return Engine::Handle<Engine::Object>(c ? c->gameObject() : nullptr);
}

// Routines of the stages run on the controller's object; without a controller on its own.
Engine::Component& Host(Engine::Component& stage,
                        const Engine::Handle<AstronautSceneController>& controller) {
    // A controller whose object is inactive in the hierarchy counts as absent too, and the stage
    // then hosts its own routine.
    if (AstronautSceneController* c = controller.Get())
        if (c->gameObject()->activeInHierarchy()) return *c;
    return stage;
}

}  // namespace

// AstronautSceneController

void AstronautSceneController::VisitFields(Engine::FieldVisitor& v) {
    v.Field("sceneSwitcher", sceneSwitcher);
    v.Field("artifacts", artifacts);
    v.Field("heaps", heaps);
    v.Field("generateTasks", generateTasks);
    v.Field("initializeHeaps", initializeHeaps);
    v.Field("enterFieldStage", enterFieldStage);
    v.Field("showTaskPanel", showTaskPanel);
    v.Field("actionStage", actionStage);
    v.Field("moveToNextHeapStage", moveToNextHeapStage);
    v.Field("hideTaskPanelStage", hideTaskPanelStage);
    v.Field("enterSpaceshipStage", enterSpaceshipStage);
}

// The count starts at TARGETS_COUNT and can only go down, one check after another. The heap check
// must come first: it caps the count at the leading heaps that exist and have rocks, so the
// artifact check can index and dereference them without testing again. The artifact list itself is
// tidied on the way, so the result and the list agree.
int AstronautSceneController::PlayableTargets() {
    const std::string where = "AstronautSceneController on '" + gameObject()->name() + "'";
    // Empty entries go first, so that a difference in size below can only come from repeats.
    std::erase_if(artifacts, [](const Engine::Handle<Artifact>& a) { return !a; });
    std::vector<Engine::Handle<Artifact>> distinct;
    // The first occurrence stays in place, so the remaining artifacts keep their listed order.
    for (const auto& a : artifacts)
        if (std::ranges::find(distinct, a) == distinct.end()) distinct.push_back(a);
    // A repeat would inflate the artifact count used below, while SetTask removes all equal
    // entries at once when it takes a target out.
    if (distinct.size() != artifacts.size()) {
        Engine::Log::Error(where + ": an artifact is listed twice; it counts once");
        artifacts = distinct;
    }
    int targets = TARGETS_COUNT;
    // Does nothing when there is enough; otherwise logs the shortage and lowers the count, never
    // below zero. Later checks compare with the lowered count.
    const auto shortOf = [&](int have, const std::string& what) {
        if (have >= targets) return;
        Engine::Log::Error(where + ": " + std::to_string(have) + " " + what + " for " +
                           std::to_string(targets) + " tasks; playing " + std::to_string(std::max(have, 0)));
        targets = std::max(have, 0);
    };
    // Only the first heaps are played, in order: a lost or empty heap ends the playable ones.
    int usable = 0;
    // For heaps with 5, 3, 0 and 4 rocks this stops at 2: the fourth heap is not reached, because
    // NextHeap hands heaps out strictly in order.
    while (usable < static_cast<int>(heaps.size()) && heaps[static_cast<std::size_t>(usable)] &&
           !heaps[static_cast<std::size_t>(usable)]->rocks.empty())
        ++usable;
    shortOf(usable, "heaps with rocks");
    if (showTaskPanel && showTaskPanel->panel)
        shortOf(static_cast<int>(showTaskPanel->panel->targetsIcons.size()), "task icons");
    // The heaps' other artifacts must all differ: a heap of n rocks needs n - 1 of the
    // artifacts that are no target.
    const int have = static_cast<int>(artifacts.size());
    // Dropping a target helps twice: its artifact joins the non-targets, and its heap no longer
    // counts towards the widest one, which is why that is measured again each round. With 6
    // artifacts and heaps of 5 rocks, 4 targets leave 2 others and 3 leave 3, both short of the 4
    // needed; 2 targets leave 4, and the loop ends there.
    while (targets > 0) {
        int widest = 0;
        for (int i = 0; i < targets; ++i)
            widest = std::max(widest, static_cast<int>(heaps[static_cast<std::size_t>(i)]->rocks.size()));
        if (have - targets >= widest - 1) break;
        // Asking for one fewer than the current count always falls short, so each round logs once
        // and lowers the count by exactly one, which ends the loop at zero at the latest.
        shortOf(targets - 1, "tasks' worth of artifacts (" + std::to_string(have) + " artifacts)");
    }
    return targets;
}

// For n playable heaps, n at least 1, the chain has 4 opening stages, n action runs with n - 1
// moves between them, and 2 closing stages: 13 entries for n = 4. With n = 0 only the opening and
// closing stages are left. Missing stages are entered as empty handles and dealt with in Next. The
// count has to be settled here because GenerateTasks and NextHeap rely on it.
void AstronautSceneController::Awake() {
    targetsCount_ = PlayableTargets();
    _stages.clear();
    _stages.emplace_back(generateTasks.Get());
    _stages.emplace_back(initializeHeaps.Get());
    _stages.emplace_back(enterFieldStage.Get());
    _stages.emplace_back(showTaskPanel.Get());
    for (int i = 0; i < targetsCount_; ++i) {
        // The move comes before every action but the first, since EnterField has already brought
        // the expedition into the field. The same two stage components are entered repeatedly, so
        // each must be able to run again.
        if (i > 0) _stages.emplace_back(moveToNextHeapStage.Get());
        _stages.emplace_back(actionStage.Get());
    }
    _stages.emplace_back(hideTaskPanelStage.Get());
    _stages.emplace_back(enterSpaceshipStage.Get());
    gameFlow = 0;
    quest = 0;
    tasks.clear();
}

void AstronautSceneController::Start() {
    Next();
}

// Each call uses up a heap, so it is to be called once per action run. Past the last playable heap
// the index stays put and further calls keep returning null.
Heap* AstronautSceneController::NextHeap() {
    if (quest >= static_cast<std::size_t>(targetsCount_) || quest >= heaps.size()) return nullptr;
    return heaps[quest++].Get();
}

void AstronautSceneController::SetTask(std::shared_ptr<Task> t) {
    if (!t) return;
    if (tasks.empty()) tasks.reserve(TARGETS_COUNT);
    // The artifact must be read before the move below, which leaves t empty.
    std::erase(artifacts, t->Artifact);
    tasks.push_back(std::move(t));
}

// Runs one stage and returns; the stage's callback brings control back here for the next one. The
// loop only goes round again to pass over missing stages.
void AstronautSceneController::Next() {
    while (gameFlow < _stages.size()) {
        // The index moves on before Run, because a stage may complete inside its own Run and
        // re-enter this method, which must then find the following stage and not the same one.
        Engine::Handle<AstronautStageBase> stage = _stages[gameFlow++];
        if (!stage) {
            // The index has already moved on, so the logged number counts from 1.
            Engine::Log::Error("AstronautSceneController on '" + gameObject()->name() + "': stage " +
                               std::to_string(gameFlow) + " is missing; it is skipped");
            continue;
        }
        // Set before Run for the same reason: afterwards it could overwrite the later stage that a
        // nested call has stored.
        current = stage;
        Engine::Handle<AstronautSceneController> self(this);
        // The callback may come long after this call, so it holds a handle and does nothing if the
        // controller is gone by then.
        stage->Run([self] {
            if (self) self->Next();
        });
        return;
    }
    GameOver();
}

void AstronautSceneController::GameOver() {
    // Both the end of the chain and a scene binding can get here; only the first call switches.
    if (switched_) return;
    switched_ = true;
    if (sceneSwitcher)
        sceneSwitcher->Switch();
    else
        Kormo::SceneLoader::SwitchToScene(Kormo::Scenes::SchoolRoom, -1);
}

// GenerateTasks

void GenerateTasks::VisitFields(Engine::FieldVisitor& v) {
    v.Field("Controller", Controller);
    v.Field("taskCompleteSound", taskCompleteSound);
}

// Drawing without repeats works through the controller: SetTask takes the drawn artifact out of
// its list, and the next round reads that list anew. With 10 artifacts and 4 targets the draws are
// from 10, 9, 8 and 7.
void GenerateTasks::Run(Action callback) {
    onComplete = std::move(callback);
    if (Controller) {
        const int count = Controller->TargetsCount();
        for (int i = 0; i < count; ++i) {
            artifacts = Controller->NonTargetArtifacts();
            if (artifacts.empty()) break;
            const int index = Engine::Random::Range(0, static_cast<int>(artifacts.size()));
            auto task = Task::Create(artifacts[static_cast<std::size_t>(index)].Get());
            // The subscription has to come before SetTask, since the pointer is moved away there.
            task->OnComplete.Add(Engine::Action(this, &GenerateTasks::OnTaskComplete));
            Controller->SetTask(std::move(task));
        }
        // Refreshed once more, because the last copy in the loop still holds the last target
        // drawn.
        artifacts = Controller->NonTargetArtifacts();
    }
    Complete();
}

void GenerateTasks::PlayCompleteSound() {
    if (taskCompleteSound) taskCompleteSound->Play();
}

// InitializeHeaps

void InitializeHeaps::VisitFields(Engine::FieldVisitor& v) {
    v.Field("controller", controller);
}

void InitializeHeaps::Run(Action callback) {
    onComplete = std::move(callback);
    if (controller) {
        const auto& heaps = controller->Heaps();
        const auto& tasks = controller->Targets();
        // Pairing by index matches the order in which NextHeap hands the heaps out, so the i-th
        // action run plays task i. The tasks must exist already, hence GenerateTasks earlier in
        // the chain. Heaps beyond the number of tasks are not initialised: of 6 heaps with 4
        // tasks, only the first four are.
        for (std::size_t i = 0; i < heaps.size() && i < tasks.size(); ++i)
            if (heaps[i]) heaps[i]->Init(tasks[i], *controller);
    }
    Complete();
}

// EnterField

void EnterField::VisitFields(Engine::FieldVisitor& v) {
    v.Field("astronaut", astronaut);
    v.Field("cart", cart);
    v.Field("destination", destination);
    v.Field("cartPositionOffsetX", cartPositionOffsetX);
    v.Field("jumpHeight", jumpHeight);
    v.Field("numJumps", numJumps);
    v.Field("moveTime", moveTime);
}

// The two movements are appended, so they play in turn: with moveTime 1 the astronaut travels from
// 0 to 1 and the cart from 1 to 2. An interval takes the place of a missing actor, so the stage's
// length doesn't depend on who is there.
void EnterField::Run(Action callback) {
    onComplete = std::move(callback);
    const Engine::Vector3 to = destination ? destination->position() : Engine::Vector3{};
    auto sequence = Engine::Tween::Sequence();
    sequence.SetLink(Owner(this));
    if (astronaut) {
        Engine::Handle<Astronaut> walker = astronaut;
        sequence.Append(Engine::Tween::JumpTowards(astronaut->transform(),
                                                   to + Engine::Vector3{0, jumpHeight, 0}, numJumps, moveTime)
                            .SetEase(Engine::Ease::Linear)
                            .OnComplete([walker] {
                                // The astronaut goes idle when its own jump ends, halfway through
                                // the sequence, and not with the cart at the end.
                                if (walker) walker->Stop();
                            }));
    } else {
        sequence.AppendInterval(moveTime);
    }
    if (cart)
        sequence.Append(Engine::Tween::MoveX(cart->transform(), to.x + cartPositionOffsetX, moveTime));
    else
        sequence.AppendInterval(moveTime);
    if (astronaut) astronaut->Move();
    if (cart) cart->Move();
    Engine::Handle<EnterField> self(this);
    sequence.OnComplete([self] {
        if (!self) return;
        if (self->cart) self->cart->Stop();
        self->CallBack();
    });
}

// ShowTaskPanel

void ShowTaskPanel::VisitFields(Engine::FieldVisitor& v) {
    v.Field("controller", controller);
    v.Field("panel", panel);
    RecordField(v, "_animation", _animation);
    v.Field("showSound", showSound);
}

void ShowTaskPanel::Run(Action callback) {
    onComplete = std::move(callback);
    Engine::StartCoroutine(Host(*this, controller), Showing(), gameObject());
}

float ShowTaskPanel::Show() {
    PlayShowSound();
    _animation.Play();
    return _animation.Time;
}

void ShowTaskPanel::PlayShowSound() {
    if (showSound) showSound->Play();
}

// Each wait first starts its animation and then lasts for the seconds that call returns. A slide
// of 0.5 s and four tasks at an interval of 1 s complete the stage after 4.5 s. Without a panel or
// controller the icon part is left out, and the chain still goes on.
Engine::Routine ShowTaskPanel::Showing() {
    co_yield WaitForSeconds(Show());
    if (panel && controller) co_yield WaitForSeconds(panel->Show(controller->Targets()));
    Complete();
}

// MoveToNextHeap

void MoveToNextHeap::VisitFields(Engine::FieldVisitor& v) {
    v.Field("player", player);
    v.Field("cart", cart);
    v.Field("_camera", _camera);
    v.Field("cartPositionOffsetX", cartPositionOffsetX);
    v.Field("jumpHeight", jumpHeight);
    v.Field("numJumps", numJumps);
    v.Field("moveTime", moveTime);
    v.Field("distanceBetweenHeaps", distanceBetweenHeaps);
    v.Field("cameraMoveEase", cameraMoveEase, EaseValues());
}

// The cart's goal is worked out from the astronaut's landing point, not from where the cart
// stands, so its offset doesn't drift from heap to heap. The camera instead moves by the distance
// from its own position. With the astronaut at x 10, a distance of 12 and an offset of -3, the
// astronaut lands at 22 and the cart stops at 19; a camera at 11 goes to 23.
void MoveToNextHeap::Run(Action callback) {
    onComplete = std::move(callback);
    const Engine::Vector3 p = player ? player->transform()->position() : Engine::Vector3{};
    const float d = distanceBetweenHeaps;
    auto sequence = Engine::Tween::Sequence();
    sequence.SetLink(Owner(this));
    // Everything else is inserted at time 0 and runs side by side; this interval keeps the stage
    // moveTime long even when some of the movers are missing.
    sequence.AppendInterval(moveTime);
    if (player)
        sequence.Insert(0, Engine::Tween::JumpTowards(
                               player->transform(), p + Engine::Vector3{d, jumpHeight, 0}, numJumps, moveTime)
                               .SetEase(Engine::Ease::Linear));
    if (cart)
        sequence.Insert(0, Engine::Tween::MoveX(cart->transform(), p.x + d + cartPositionOffsetX, moveTime)
                               .SetEase(Engine::Ease::Linear));
    if (_camera)
        sequence.Insert(
            0,
            Engine::Tween::MoveX(_camera.Get(), _camera->position().x + d, moveTime).SetEase(cameraMoveEase));
    if (player) player->Move();
    if (cart) cart->Move();
    Engine::Handle<MoveToNextHeap> self(this);
    sequence.OnComplete([self] {
        if (!self) return;
        // Stopping comes before the callback, which can start the next stage at once; a later Stop
        // could cut off a movement that stage has begun.
        if (self->player) self->player->Stop();
        if (self->cart) self->cart->Stop();
        self->CallBack();
    });
}

// HideTaskPanel

void HideTaskPanel::VisitFields(Engine::FieldVisitor& v) {
    v.Field("Controller", Controller);
    v.Field("panel", panel);
    RecordField(v, "_animation", _animation);
    v.Field("showSound", showSound);
}

void HideTaskPanel::Run(Action callback) {
    onComplete = std::move(callback);
    Engine::StartCoroutine(Host(*this, Controller), Hiding(), gameObject());
}

float HideTaskPanel::Hide() {
    PlayHideSound();
    _animation.Play();
    return _animation.Time;
}

void HideTaskPanel::PlayHideSound() {
    if (showSound) showSound->Play();
}

Engine::Routine HideTaskPanel::Hiding() {
    co_yield WaitForSeconds(Hide());
    Complete();
}

// EnterSpaceship

void EnterSpaceship::VisitFields(Engine::FieldVisitor& v) {
    v.Field("Controller", Controller);
    v.Field("playerShadow", playerShadow);
    v.Field("shadowBone", shadowBone);
    v.Field("_camera", _camera);
    v.Field("player", player);
    v.Field("cart", cart);
    v.Field("cartPositionOffsetX", cartPositionOffsetX);
    v.Field("jumpHeight", jumpHeight);
    v.Field("numJumps", numJumps);
    v.Field("moveTime", moveTime);
    v.Field("ufo", ufo);
    v.Field("ship", ship);
    v.Field("cameraPosition", cameraPosition);
    v.Field("stageEnterPoint", stageEnterPoint);
    v.Field("ufoEnterSpaceShipDelay", ufoEnterSpaceShipDelay);
    v.Field("playerAnimationTime", playerAnimationTime);
    v.Field("spaceshipCloseAnimation", spaceshipCloseAnimation);
    v.Field("endDelay", endDelay);
    v.Field("enterSpaceShipSound", enterSpaceShipSound);
}

// Only the journey to the ship is a sequence. Its end starts Boarding, and it is Boarding that
// completes the stage.
void EnterSpaceship::Run(Action callback) {
    onComplete = std::move(callback);
    const Engine::Vector3 e = stageEnterPoint ? stageEnterPoint->position() : Engine::Vector3{};
    auto sequence = Engine::Tween::Sequence();
    sequence.SetLink(Owner(this));
    sequence.AppendInterval(moveTime);
    // Here the jumps top at the world height jumpHeight itself.
    if (player)
        sequence.Insert(
            0, Engine::Tween::JumpTowards(player->transform(), {e.x, jumpHeight, e.z}, numJumps, moveTime)
                   .SetEase(Engine::Ease::Linear));
    if (cart)
        sequence.Insert(0, Engine::Tween::MoveX(cart->transform(), e.x + cartPositionOffsetX, moveTime)
                               .SetEase(Engine::Ease::Linear));
    if (_camera && cameraPosition)
        sequence.Insert(0, Engine::Tween::Move(_camera.Get(), cameraPosition->position(), moveTime)
                               .SetEase(Engine::Ease::Linear));
    if (player) player->Move();
    if (cart) cart->Move();
    Engine::Handle<EnterSpaceship> self(this);
    sequence.OnComplete([self] {
        if (!self) return;
        if (self->player) self->player->Stop();
        if (self->cart) self->cart->Stop();
        Engine::StartCoroutine(Host(*self, self->Controller), self->Boarding(), self->gameObject());
    });
}

// Each step starts a movement and then waits out its time. With flights, playerAnimationTime and
// endDelay of 1 s, a drone delay of 0.5 s and a closing clip of 2 s, the drone is aboard at 2.5 s,
// the astronaut reaches the enter point at 3.5 s and is inside at 4.5 s, when the ship launches;
// both are hidden at 6.5 s and the stage completes at 7.5 s.
Engine::Routine EnterSpaceship::Boarding() {
    if (ship) ship->Open();
    co_yield WaitForSeconds((ufo ? ufo->GoOutside() : 0.f) + ufoEnterSpaceShipDelay);
    co_yield WaitForSeconds(ufo ? ufo->EnterSpaceShip(ship ? ship->ExitPoint() : nullptr) : 0.f);
    // The astronaut takes two legs of playerAnimationTime each: bouncing to the enter point, then
    // into the ship at the exit point, which is also where the drone flew. The waits don't depend
    // on the actors being present.
    if (player && ship && ship->EnterPoint())
        player->MoveTo(ship->EnterPoint()->position(), playerAnimationTime);
    co_yield WaitForSeconds(playerAnimationTime);
    if (player && ship) player->EnterSpaceShip(ship->ExitPoint(), playerAnimationTime);
    if (enterSpaceShipSound) enterSpaceShipSound->Play();
    // PlayerShadow puts the shadow back to its starting height every frame, so it must be off
    // before the shadow can follow its bone into the ship.
    if (playerShadow) playerShadow->SetEnabled(false);
    if (shadowBone) shadowBone->followBone = true;
    co_yield WaitForSeconds(playerAnimationTime);
    if (ship) ship->Launch();
    // Stays 0 without a ship, an animator or a clip name, and the drone and astronaut are then
    // hidden without waiting for a clip.
    float close = 0;
    if (ship && ship->animator && !spaceshipCloseAnimation.empty())
        close = ship->animator->StateLength(spaceshipCloseAnimation);
    co_yield WaitForSeconds(close);
    if (ufo) ufo->Hide();
    if (player) player->Hide();
    co_yield WaitForSeconds(endDelay);
    Complete();
}

}  // namespace Game::Astronaut
