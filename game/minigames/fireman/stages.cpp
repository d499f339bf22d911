// The fireman game's stages and scene controller behind stages.h.
#include "game/minigames/fireman/stages.h"

#include <algorithm>
#include <string>

#include "engine/core/log.h"
#include "framework/scenes/scene_loader.h"
#include "framework/utility/utils.h"
#include "game/scenes/scenes.h"

namespace Game::Fireman {

namespace {

// Drives the game as a chain of callbacks, from the walk in to the switch of scene. The first
// stage passes through its own steps and then calls the controller's Next, which takes stages from
// a list drawn in Awake. A drawn stage has a window chosen, has it sprayed and raises OnComplete;
// StageCompleted answers by ticking the progress panel and calling Next again. Deferred callbacks
// hold handles, not bare pointers, so a step that finishes after its owner is gone does nothing.
std::string Where(const Engine::Component& c, std::string_view type) {
    return std::string(type) + " on '" + c.gameObject()->name() + "'";
}

// A callback that reaches the stage only while it lives.
template <class S, class Base>
std::function<void()> Later(S* stage, void (Base::*step)()) {
    // The handle is tested when the callback runs, not when it is made. Base is a separate
    // template parameter because a pointer to an inherited method carries the type of the class
    // that declares it: &SimpleStage::Complete is a FiremanStage member pointer.
    Engine::Handle<S> self(stage);
    return [self, step] {
        if (S* s = self.Get()) (s->*step)();
    };
}

}  // namespace

// FiremanStage

void FiremanStage::SprayChosenRoom(std::string_view kind, const Engine::Handle<SelectRoom>& selector,
                                   const Engine::Handle<Extinguishing>& extinguishing,
                                   std::function<void()> started, std::function<void()> sprayed) {
    if (!selector || !extinguishing) {
        Engine::Log::Error(Where(*this, kind) + ": no room choice or no spraying; the stage ends at once");
        Complete();
        return;
    }
    Engine::Handle<FiremanStage> self(this);
    selector->Run(
        [self, extinguishing, started = std::move(started), sprayed = std::move(sprayed)](FireRoom* room) {
            if (!self) return;
            // Kept before the spraying starts, because DisconectedHoseStage sprays this same
            // window again once the hose is back.
            self->target = Engine::Handle<FireRoom>(room);
            // A null room is how SelectRoom::Run reports that nothing is left burning. It does so
            // before returning, so a stage can complete inside its own Run.
            if (!room || !extinguishing) {
                self->Complete();
                return;
            }
            // The spraying comes first, so a timer armed by `started` counts from the moment the
            // hose turns on, with the wait before the first Extinguish call included.
            extinguishing->Run(room, sprayed);
            if (started) started();
        });
}

// SimpleStage

void SimpleStage::VisitFields(Engine::FieldVisitor& v) {
    v.Field("selector", selector);
    v.Field("extinguishing", extinguishing);
}

void SimpleStage::Run() {
    SprayChosenRoom("SimpleStage", selector, extinguishing, nullptr, Later(this, &SimpleStage::Complete));
}

// DisconectedHoseStage

void DisconectedHoseStage::VisitFields(Engine::FieldVisitor& v) {
    v.Field("disconectTime", disconectTime);
    v.Field("selector", selector);
    v.Field("extinguishing", extinguishing);
    v.Field("connectHose", connectHose);
    v.Field("hydrant", hydrant);
    v.Field("hose", hose);
}

void DisconectedHoseStage::Run() {
    Engine::Handle<DisconectedHoseStage> self(this);
    // Armed only after a window is chosen, so a child who takes long to choose doesn't use up
    // disconectTime.
    const auto started = [self] {
        if (!self) return;
        self->disconnect_ = Engine::Tween::DelayedCall(self->disconectTime,
                                                       Later(self.Get(), &DisconectedHoseStage::Disconnect),
                                                       true, self->gameObject());
    };
    SprayChosenRoom("DisconectedHoseStage", selector, extinguishing, started,
                    Later(this, &DisconectedHoseStage::Finish));
}

void DisconectedHoseStage::Disconnect() {
    disconnect_ = {};
    // Spraying counts from the hose turning on: with a short disconectTime the delay may still be
    // running and the coroutine not yet started. If neither is active, there is nothing to
    // interrupt.
    if (!extinguishing->IsSpraying() && !extinguishing->delay.IsActive()) return;
    // Stop drops the listener on the room but reports nothing, so the interrupted spraying doesn't
    // finish the stage. The Run in `reconnected` stores a new completion callback.
    extinguishing->Stop();
    if (hydrant) hydrant->EnableFlow();
    Engine::Handle<DisconectedHoseStage> self(this);
    const auto reconnected = [self] {
        if (!self) return;
        if (self->hydrant) self->hydrant->DisableFlow();
        // Goes straight to Extinguishing, past SprayChosenRoom, so no new timer is armed and the
        // hose comes off at most once per run of the stage.
        self->extinguishing->Run(self->target.Get(), Later(self.Get(), &DisconectedHoseStage::Finish));
    };
    if (connectHose)
        connectHose->Run(reconnected);
    else {
        Engine::Log::Error(Where(*this, "DisconectedHoseStage") +
                           ": no hose to connect; the spraying goes on");
        reconnected();
    }
}

void DisconectedHoseStage::Finish() {
    // The timer must go before Complete, which leads through StageCompleted into the next stage's
    // Run.
    if (disconnect_.IsActive()) disconnect_.Kill();
    disconnect_ = {};
    Complete();
}

// FiremanFirstStage

void FiremanFirstStage::VisitFields(Engine::FieldVisitor& v) {
    v.Field("sceneController", sceneController);
    v.Field("moveFiremanToField", moveFiremanToField);
    v.Field("player", player);
    v.Field("tapOnHydrant", tapOnHydrant);
    v.Field("connectHose", connectHose);
    v.Field("extinguishing", extinguishing);
    v.Field("hose", hose);
    v.Field("firstRoom", firstRoom);
    v.Field("hydrant", hydrant);
    v.Field("tapOnWindowTip", tapOnWindowTip);
    v.Field("voice", voice);
}

void FiremanFirstStage::Start() {
    Run();
}

void FiremanFirstStage::OnDestroy() {
    if (firstRoom)
        firstRoom->OnClick.Remove(
            Engine::Delegate<void(FireRoom&)>(this, &FiremanFirstStage::FirstRoomTapped));
}

// The steps follow as Arrived, FirstRoomTapped, FirstRoomOut, Connected and HydrantTapped. A step
// whose component is not set counts as done and calls the next one directly, so the chain still
// reaches its end.
void FiremanFirstStage::Run() {
    if (moveFiremanToField)
        moveFiremanToField->Run(Later(this, &FiremanFirstStage::Arrived));
    else
        Arrived();
}

void FiremanFirstStage::Arrived() {
    if (player) player->Idle();
    if (!firstRoom) {
        Engine::Log::Error(Where(*this, "FiremanFirstStage") + ": no first window; it counts as put out");
        FirstRoomOut();
        return;
    }
    if (tapOnWindowTip) tapOnWindowTip->Show(firstRoom->transform());
    if (voice) voice->Play();
    firstRoom->OnClick.Add(Engine::Delegate<void(FireRoom&)>(this, &FiremanFirstStage::FirstRoomTapped));
}

void FiremanFirstStage::FirstRoomTapped(FireRoom& room) {
    if (tapOnWindowTip) tapOnWindowTip->Hide();
    // Removed before the spraying starts; a second tap on the window would otherwise restart it
    // through Extinguishing::Run.
    room.OnClick.Remove(Engine::Delegate<void(FireRoom&)>(this, &FiremanFirstStage::FirstRoomTapped));
    if (extinguishing)
        extinguishing->Run(&room, Later(this, &FiremanFirstStage::FirstRoomOut));
    else
        FirstRoomOut();
}

void FiremanFirstStage::FirstRoomOut() {
    // Called directly because this class is not a FiremanStage and raises no OnComplete. It ticks
    // item 0, and the drawn stages go on from item 1.
    if (sceneController) sceneController->CompleteProgress();
    if (player) player->Idle();
    if (connectHose)
        connectHose->Run(Later(this, &FiremanFirstStage::Connected));
    else
        Connected();
}

void FiremanFirstStage::Connected() {
    if (tapOnHydrant)
        tapOnHydrant->Run(Later(this, &FiremanFirstStage::HydrantTapped));
    else
        HydrantTapped();
}

void FiremanFirstStage::HydrantTapped() {
    if (hydrant) hydrant->TurnOn();
    if (hose) hose->TurnOn();
    if (sceneController)
        sceneController->Next();
    else
        Engine::Log::Error(Where(*this, "FiremanFirstStage") + ": no scene controller to go on with");
    SetEnabled(false);
}

// FiremanSceneController

void FiremanSceneController::VisitFields(Engine::FieldVisitor& v) {
    v.Field("loops", loops);
    v.Field("endGameDelay", endGameDelay);
    v.Field("awaibleStages", awaibleStages);
    v.Field("switcher", switcher);
    v.Field("stageCompleteSound", stageCompleteSound);
    v.Field("characters", characters);
    v.Field("indicator", indicator);
}

// Each check lowers `playable`, and the next one compares with the lowered number. With loops 5,
// two stages, three windows besides the first and three progress items, the stages cut nothing,
// the windows cut 5 to 3 and the items (3 - 1) cut 3 to 2.
int FiremanSceneController::PlayableLoops() const {
    const std::string where = Where(*this, "FiremanSceneController");
    int playable = std::max(loops, 0);
    const auto shortOf = [&](int have, const std::string& what) {
        if (have >= playable) return;
        Engine::Log::Error(where + ": " + std::to_string(have) + " " + what + " for " +
                           std::to_string(playable) + " stages; playing " + std::to_string(have));
        playable = have;
    };
    std::vector<FiremanStage*> stages;
    for (const auto& s : awaibleStages)
        if (s && std::find(stages.begin(), stages.end(), s.Get()) == stages.end()) stages.push_back(s.Get());
    // Only an empty list is a shortage, since Awake repeats stages when there are fewer than
    // loops.
    if (stages.empty()) shortOf(0, "stage components");
    // Each drawn stage puts out one window of its choice, and a window that is out is never
    // offered again: the choices need a window apiece besides the first one.
    const auto* first = Engine::GameObject::FindObjectOfType<FiremanFirstStage>();
    const FireRoom* firstRoom = first ? first->firstRoom.Get() : nullptr;
    // Stages may share a selector or list the same window, so each window is counted once over all
    // of them.
    std::vector<const FireRoom*> rooms;
    bool choosing = false;
    for (FiremanStage* s : stages)
        if (SelectRoom* selector = s->Selector()) {
            choosing = true;
            for (const auto& r : selector->rooms)
                if (r && r.Get() != firstRoom &&
                    std::find(rooms.begin(), rooms.end(), r.Get()) == rooms.end())
                    rooms.push_back(r.Get());
        }
    // Stages that choose no window put no limit here.
    if (choosing) shortOf(static_cast<int>(rooms.size()), "windows besides the first");
    // One item for the first window and one per drawn stage.
    if (indicator)
        shortOf(std::max(static_cast<int>(indicator->items.size()) - 1, 0), "progress items after the first");
    return playable;
}

void FiremanSceneController::Awake() {
    // From here on loops holds the playable number, not the one set in the scene.
    loops = PlayableLoops();
    // Dead handles go before the draw, so the index below can't land on one.
    std::erase_if(awaibleStages, [](const Engine::Handle<FiremanStage>& s) { return !s; });
    Kormo::Utils::Shuffle(awaibleStages, false);
    auto drawn = std::make_shared<std::vector<Engine::Handle<FiremanStage>>>();
    // The index wraps round the shuffled list: three loops over the stages B, A give B, A, B.
    for (int i = 0; i < loops && !awaibleStages.empty(); ++i)
        drawn->push_back(awaibleStages[static_cast<std::size_t>(i) % awaibleStages.size()]);
    quest = std::make_unique<Quest<Engine::Handle<FiremanStage>>>(drawn, gameObject());
}

void FiremanSceneController::Start() {
    if (indicator) indicator->Show();
}

void FiremanSceneController::OnDestroy() {
    if (current) current->OnComplete.Remove(Engine::Action(this, &FiremanSceneController::StageCompleted));
}

void FiremanSceneController::Next() {
    if (ended_) return;
    if (!quest || !quest->MoveNext()) {
        EndGame();
        return;
    }
    current = quest->Current();
    // A stage destroyed since the draw is passed over. Every call moves the quest on, so the
    // recursion ends with the list.
    if (!current) {
        Next();
        return;
    }
    // Subscribed before Run, because a stage with no window to offer completes inside Run.
    current->OnComplete.Add(Engine::Action(this, &FiremanSceneController::StageCompleted));
    current->Run();
}

void FiremanSceneController::StageCompleted() {
    if (stageCompleteSound) stageCompleteSound->Play();
    // Must come before Next, which replaces `current`. The same stage may also be drawn again and
    // would then be subscribed twice.
    if (current) current->OnComplete.Remove(Engine::Action(this, &FiremanSceneController::StageCompleted));
    CompleteProgress();
    Next();
}

void FiremanSceneController::CompleteProgress() {
    // The count goes up even without a panel or past its last item; only the tick is skipped.
    if (indicator && progress_ < static_cast<int>(indicator->items.size())) indicator->Complete(progress_);
    ++progress_;
}

void FiremanSceneController::EndGame() {
    // Makes any later Next return at once, so the ending and its scene switch are not started
    // twice.
    ended_ = true;
    for (const auto& c : characters)
        if (c) c->Happy();
    Engine::Handle<FiremanSceneController> self(this);
    Engine::Tween::DelayedCall(
        endGameDelay,
        [self] {
            if (!self) return;
            if (self->switcher)
                self->switcher->Switch();
            else
                Kormo::SceneLoader::SwitchToScene(Kormo::Scenes::SchoolRoom, -1);
        },
        true, gameObject());
}

}  // namespace Game::Fireman
