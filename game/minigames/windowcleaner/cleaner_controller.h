// The window cleaner's scene controller: it puts dirt on gameLoops windows, waits for a tap
// on a dirty one (with an idle finger), drives the crane and the camera to it, hides the
// advertising banner, runs the washing stages in turn with the washing slider, then ticks the
// progress panel and, after the last window, goes back to the school room.
//
// Data that is short of windows, progress items, stages or a dirt template is logged when the
// controller wakes, and the game plays as many windows as the data allows. The real-time
// waits are delayed calls owned by the controller's object and the tip leaves the manager
// with it, so leaving the scene mid-window leaves nothing running; the banner is given back
// to the scene's rule when the controller goes while it is hidden.
#pragma once

#include <utility>
#include <vector>

#include "engine/ui/controls.h"
#include "game/minigames/windowcleaner/building.h"
#include "game/minigames/windowcleaner/washing.h"
#include "game/shell/progress_indicator.h"
#include "game/toolkit/sound_components.h"
#include "game/tutorials/tips.h"

namespace Game::Cleaner {

class CleanerSceneController : public Engine::Component {
    ENGINE_COMPONENT_NAMED(CleanerSceneController, "Game.Cleaner.CleanerSceneController")
    void VisitFields(Engine::FieldVisitor& visitor) override;
    // Checks the data and prepares the quest.
    void Awake() override;
    void OnDestroy() override;

    // Starts the game (the scene's binding).
    void Run();
    // A tap on a window (each window's click binding, with the window's object).
    void OnWindowClicked(Window* window);
    void OnWindowClickedObject(Engine::GameObject* window);
    // Switches to the school room at once.
    void EndGame();
    void Mistake();
    void ResetCamera();
    void DeactivateWindowTip();
    void ShowMiniGameSlider();
    void HideMiniGameSlider();
    void UpdateMiniGameSlider(int value);

    // Bubbles of the current dirt x stages: the slider's maximum.
    int TargetProgress() const;
    // The world position of a randomly drawn dirty window's dirt (the tip's target).
    Engine::Vector3 GetRandomWindowPosition();
    bool InQuest(const Window* window) const;
    Cleaner::Dirt* DirtOf(const Window* window) const;
    // The windows still to wash, with their dirt, in the order they were drawn.
    const std::vector<std::pair<Engine::Handle<Window>, Engine::Handle<Cleaner::Dirt>>>& Quest() const {
        return quest;
    }

    int gameLoops = 3;
    float endGameFadeTime = -1;
    // The template (an inactive object of the scene) of the dirt put on a window.
    Engine::Handle<Engine::GameObject> dirtPrefab;
    std::vector<Engine::Handle<WashingStage>> stages;
    Tutorials::TapTip selectWindowTip;
    std::vector<Engine::Handle<Window>> windows;
    Engine::Handle<CameraController> _camera;
    Engine::Handle<ProgressIndicator> gameProgress;
    Engine::Handle<Engine::Slider> miniGameProgress;
    Engine::Handle<Showable> miniGameProgressShowable;
    Engine::Handle<CraneController> _craneController;
    Engine::Handle<SoundBase> startGameSound;
    Engine::Handle<SoundBase> mistakeSound;

    int currentLoop = 0;
    std::vector<std::pair<Engine::Handle<Window>, Engine::Handle<Cleaner::Dirt>>> quest;
    Engine::Handle<Cleaner::Dirt> dirt;
    Engine::Handle<Window> selected;

private:
    // The windows the data allows (at most gameLoops), each shortage logged.
    int PlayableLoops();
    void GenerateQuest();
    void ActivateWindows();
    void DeactivateWindows();
    void MoveToWindow();
    void StartWashing();
    void FocusCameraOnWindow(Window* window);
    void RunStage(int index);
    void CompleteStage(int index);
    void UpdateMiniGameProgress(int stageProgress, int stageIndex);
    void Complete();
    void RemoveWindowFromQuest();
    void RemoveDirt();
    void UpdateGameProgress();
    void ListenStages(bool on);

    Engine::Delegate<void()> startWashing_;
    std::vector<Engine::Delegate<void()>> stageComplete_;
    std::vector<Engine::Delegate<void(int)>> stageProgress_;
    bool started_ = false;
    // Between ActivateWindows and the choice of a window.
    bool waiting_ = false;
    bool bannerHidden_ = false;
    bool switched_ = false;
};

}  // namespace Game::Cleaner
