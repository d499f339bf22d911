// The fireman game's flow: the fixed first stage that teaches the gestures, the drawn stages
// (put out a window; the hose comes off mid-spray; the pipes break mid-spray, pipes.h) and
// the scene controller that draws them, runs them in turn, ticks the progress panel and
// goes back to the school room once the neighbours have cheered.
#pragma once

#include <functional>
#include <string_view>
#include <memory>
#include <vector>

#include "engine/core/delegate.h"
#include "engine/tween/tween.h"
#include "game/minigames/fireman/steps.h"
#include "game/scenes/scene_switcher.h"
#include "game/shell/progress_indicator.h"
#include "game/toolkit/quests.h"
#include "game/toolkit/sound_components.h"

namespace Game::Fireman {

// A drawn stage: Run, then Complete once when done (raises OnComplete).
class FiremanStage : public Engine::Component {
public:
    virtual void Run() = 0;
    void Complete() { OnComplete.Invoke(); }
    // The room choice the stage draws its window from (none: it takes no window).
    virtual SelectRoom* Selector() const { return nullptr; }

    Engine::Event<void()> OnComplete;
    // The window being put out (run time).
    Engine::Handle<FireRoom> target;

protected:
    // Draws a window with `selector` and sprays it with `extinguishing`: `started` runs once the
    // spraying begins, `sprayed` once the window is out. Without a room choice or a spraying
    // (logged, naming the stage `kind`), or with no burning window left, the stage ends at once.
    void SprayChosenRoom(std::string_view kind, const Engine::Handle<SelectRoom>& selector,
                         const Engine::Handle<Extinguishing>& extinguishing, std::function<void()> started,
                         std::function<void()> sprayed);
};

// Choose a window, put it out.
class SimpleStage : public FiremanStage {
    ENGINE_COMPONENT_NAMED(SimpleStage, "Game.Fireman.SimpleStage")
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void Run() override;
    SelectRoom* Selector() const override { return selector.Get(); }

    Engine::Handle<SelectRoom> selector;
    Engine::Handle<Extinguishing> extinguishing;
};

// Choose a window; disconectTime seconds (real time) into the spraying the hose comes off,
// the hydrant gushes until the child puts the hose back, and the spraying goes on.
class DisconectedHoseStage : public FiremanStage {
    ENGINE_COMPONENT_NAMED(DisconectedHoseStage, "Game.Fireman.DisconectedHoseStage")
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void Run() override;
    SelectRoom* Selector() const override { return selector.Get(); }

    float disconectTime = 1.5f;
    Engine::Handle<SelectRoom> selector;
    Engine::Handle<Extinguishing> extinguishing;
    Engine::Handle<ConnectHose> connectHose;
    Engine::Handle<Hydrant> hydrant;
    // Kept in scene data, not read.
    Engine::Handle<Hose> hose;

private:
    void Disconnect();
    // The room is out: a disconnect still pending would pull the hose off in the next stage.
    void Finish();
    Engine::TweenHandle disconnect_;
};

class FiremanSceneController;

// Runs once when the scene starts: the walk in, the first window, the hose back on the
// hydrant, the tap on the hydrant; then the controller's first drawn stage.
class FiremanFirstStage : public Engine::Component {
    ENGINE_COMPONENT_NAMED(FiremanFirstStage, "Game.Fireman.FiremanFirstStage")
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void Start() override;
    void OnDestroy() override;

    void Run();

    Engine::Handle<FiremanSceneController> sceneController;
    Engine::Handle<MoveFiremanToField> moveFiremanToField;
    Engine::Handle<FiremanCharacter> player;
    Engine::Handle<TapOnHydrant> tapOnHydrant;
    Engine::Handle<ConnectHose> connectHose;
    Engine::Handle<Extinguishing> extinguishing;
    Engine::Handle<Hose> hose;
    Engine::Handle<FireRoom> firstRoom;
    Engine::Handle<Hydrant> hydrant;
    Engine::Handle<Tutorials::TapTipComponent> tapOnWindowTip;
    // The spoken prompt as the first window waits for its tap (optional).
    Engine::Handle<SoundBase> voice;

private:
    void Arrived();
    void FirstRoomTapped(FireRoom& room);
    void FirstRoomOut();
    void Connected();
    void HydrantTapped();
};

class FiremanSceneController : public Engine::Component {
    ENGINE_COMPONENT_NAMED(FiremanSceneController, "Game.Fireman.FiremanSceneController")
    void VisitFields(Engine::FieldVisitor& visitor) override;
    // Checks the data (stages, windows, progress items), then draws the stages.
    void Awake() override;
    // Shows the progress panel.
    void Start() override;
    void OnDestroy() override;

    // The next drawn stage, or the end of the game.
    void Next();
    void Run() { Next(); }
    // Ticks the next item of the progress panel (one per window put out).
    void CompleteProgress();
    bool IsEnded() const { return ended_; }

    int loops = 3;
    float endGameDelay = 2;
    std::vector<Engine::Handle<FiremanStage>> awaibleStages;
    Engine::Handle<SceneSwitcher> switcher;
    Engine::Handle<RandomSound> stageCompleteSound;
    std::vector<Engine::Handle<BaseCharacterAnimation>> characters;
    Engine::Handle<ProgressIndicator> indicator;

    std::unique_ptr<Quest<Engine::Handle<FiremanStage>>> quest;
    Engine::Handle<FiremanStage> current;

private:
    // The stages the data allows (at most loops), each shortage logged.
    int PlayableLoops() const;
    void StageCompleted();
    void EndGame();
    int progress_ = 0;
    bool ended_ = false;
};

}  // namespace Game::Fireman
