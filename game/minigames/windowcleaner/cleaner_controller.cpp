// The window cleaner's flow behind cleaner_controller.h.
#include "game/minigames/windowcleaner/cleaner_controller.h"

#include <algorithm>
#include <string>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/scenedata.h"
#include "framework/ads/manager/ads_manager.h"
#include "framework/utility/utils.h"
#include "game/scenes/scenes.h"

namespace Game::Cleaner {

namespace {

// Runs one washing game as a chain of callbacks. Awake cuts the loop count to what the data allows
// and draws the quest, and Run subscribes to the stages and opens the windows. A tap on a quest
// window sets dirt and selected, sends the crane off, and its end event leads to the zoom and then
// to the stages one after another. The last stage removes the window from the quest, and two
// delayed calls later the panel ticks and either the windows open again or the scene changes. The
// flag waiting_ is what keeps a second tap from entering this chain halfway.
std::string Where(const Engine::Component& c) {
    return "CleanerSceneController on '" + c.gameObject()->name() + "'";
}

}  // namespace

// The strings are the keys the fields are read under, so a renamed key no longer matches scene
// data saved under the old one. The quest, dirt, selected and currentLoop are left out because
// they are built during play.
void CleanerSceneController::VisitFields(Engine::FieldVisitor& v) {
    v.Field("gameLoops", gameLoops);
    v.Field("endGameFadeTime", endGameFadeTime);
    v.Field("dirtPrefab", dirtPrefab);
    v.Field("stages", stages);
    v.RecordList("selectWindowTip", Tutorials::TipRecord(selectWindowTip));
    v.Field("windows", windows);
    v.Field("_camera", _camera);
    v.Field("gameProgress", gameProgress);
    v.Field("miniGameProgress", miniGameProgress);
    v.Field("miniGameProgressShowable", miniGameProgressShowable);
    v.Field("_craneController", _craneController);
    v.Field("startGameSound", startGameSound);
    v.Field("mistakeSound", mistakeSound);
}

// Starts from gameLoops, with a negative count taken as 0, and lets each check lower the result. A
// later check compares with the already lowered number: 5 loops with 6 windows and 3 progress
// items give 3, and having 4 of something after that would log nothing.
int CleanerSceneController::PlayableLoops() {
    const std::string where = Where(*this);
    int loops = std::max(gameLoops, 0);
    const auto shortOf = [&](int have, const std::string& what) {
        if (have >= loops) return;
        Engine::Log::Error(where + ": " + std::to_string(have) + " " + what + " for " +
                           std::to_string(loops) + " windows; playing " + std::to_string(have));
        loops = have;
    };
    // Each window takes dirt once, so lost or repeated windows do not count.
    std::erase_if(windows, [](const Engine::Handle<Window>& w) { return !w; });
    std::vector<Engine::Handle<Window>> distinct;
    // Keeps the first of each repeated window, so 1, 2, 2 becomes 1, 2. GenerateQuest excludes
    // windows already drawn, and with repeats counted it would find none left for the third draw.
    for (const auto& w : windows)
        if (std::find(distinct.begin(), distinct.end(), w) == distinct.end()) distinct.push_back(w);
    windows = distinct;
    shortOf(static_cast<int>(windows.size()), "windows");
    // A missing panel sets no limit, but a present one needs an item per window, because
    // UpdateGameProgress uses currentLoop as the item's index.
    if (gameProgress) shortOf(static_cast<int>(gameProgress->items.size()), "progress items");
    // Lost stages go before the listeners are numbered: RunStage does nothing for a null stage, so
    // a gap in the list would stop the chain there.
    std::erase_if(stages, [](const Engine::Handle<WashingStage>& s) { return !s; });
    if (stages.empty()) shortOf(0, "washing stages");
    if (!dirtPrefab) shortOf(0, "dirt templates");
    return loops;
}

// The quest is drawn second because it counts on the lowered gameLoops and on a windows list
// without nulls or repeats.
void CleanerSceneController::Awake() {
    gameLoops = PlayableLoops();
    GenerateQuest();
}

// Unsubscribes from the stages and the crane, which are separate objects. The crane listener is
// still attached if the scene is left while the cradle moves.
void CleanerSceneController::OnDestroy() {
    ListenStages(false);
    if (_craneController && startWashing_) _craneController->OnEndMove.Remove(startWashing_);
    selectWindowTip.Stop();
    // Leaving mid-window: the banner follows the scene's rule again.
    if (bannerHidden_) Kormo::AdsManager::RefreshSmallBannerForCurrentScene();
    bannerHidden_ = false;
}

void CleanerSceneController::GenerateQuest() {
    quest.clear();
    quest.reserve(static_cast<std::size_t>(gameLoops));
    for (int i = 0; i < gameLoops; ++i) {
        // The filter leaves out windows already in the quest, so each pass draws a new one;
        // PlayableLoops has made sure there are at least gameLoops different windows.
        const Engine::Handle<Window>& window = Kormo::Utils::GetRandomElement(
            windows, [this](const Engine::Handle<Window>& w) { return !InQuest(w.Get()); });
        Engine::GameObject* copy = Engine::Instantiate(dirtPrefab.Get(), window->transform());
        Cleaner::Dirt* made = copy ? copy->GetComponent<Cleaner::Dirt>() : nullptr;
        // All copies come from one template, so a template without the component fails on the
        // first pass, gameLoops becomes 0 and Run ends the game. The useless copy is destroyed so
        // that it does not stay on the window.
        if (!made) {
            Engine::Log::Error(Where(*this) + ": the dirt template has no Game.Cleaner.Dirt; playing " +
                               std::to_string(i) + " windows");
            if (copy) Engine::Object::Destroy(copy);
            gameLoops = i;
            break;
        }
        // The template is inactive and so is its copy until it is switched on here; the zero local
        // position puts it at the window's origin.
        copy->SetActive(true);
        copy->transform()->SetLocalPosition({});
        quest.emplace_back(window, Engine::Handle<Cleaner::Dirt>(made));
    }
}

bool CleanerSceneController::InQuest(const Window* window) const {
    return std::any_of(quest.begin(), quest.end(),
                       [window](const auto& e) { return e.first.Get() == window; });
}

// Null means either that the window is not in the quest or that its dirt is gone; OnWindowClicked
// treats both as a wrong choice.
Cleaner::Dirt* CleanerSceneController::DirtOf(const Window* window) const {
    for (const auto& [w, d] : quest)
        if (w.Get() == window) return d.Get();
    return nullptr;
}

// Nine bubbles and three stages give 27. Without a chosen dirt the result is 0, so the slider's
// range must be set after the tap has filled dirt.
int CleanerSceneController::TargetProgress() const {
    const int bubbles = dirt ? static_cast<int>(dirt->Bubbles().size()) : 0;
    return bubbles * static_cast<int>(stages.size());
}

void CleanerSceneController::Run() {
    // A second call would subscribe to the stages again and overwrite the stored delegates needed
    // to remove the first set.
    if (started_) return;
    started_ = true;
    if (gameLoops <= 0) {
        Engine::Log::Error(Where(*this) + ": no window can be washed; back to the school room");
        EndGame();
        return;
    }
    if (gameProgress) gameProgress->Show();
    ActivateWindows();
    ListenStages(true);
    if (startGameSound) startGameSound->Play();
}

// The delegates are kept in two lists parallel to stages, because removing a listener needs the
// one that was added. Switching off without ever having switched on finds the lists empty and does
// nothing.
void CleanerSceneController::ListenStages(bool on) {
    if (on) {
        stageComplete_.clear();
        stageProgress_.clear();
        for (std::size_t i = 0; i < stages.size(); ++i) {
            const int index = static_cast<int>(i);
            Engine::Handle<CleanerSceneController> self(this);
            stageComplete_.emplace_back([self, index] {
                if (self) self->CompleteStage(index);
            });
            stageProgress_.emplace_back([self, index](int progress) {
                if (self) self->UpdateMiniGameProgress(progress, index);
            });
            stages[i]->OnComplete.Add(stageComplete_.back());
            stages[i]->OnProgressChanged.Add(stageProgress_.back());
        }
        return;
    }
    for (std::size_t i = 0; i < stages.size() && i < stageComplete_.size(); ++i) {
        // While the scene is torn down a stage may already be gone before the controller.
        if (!stages[i]) continue;
        stages[i]->OnComplete.Remove(stageComplete_[i]);
        stages[i]->OnProgressChanged.Remove(stageProgress_[i]);
    }
    stageComplete_.clear();
    stageProgress_.clear();
}

// Opens every window, not just the quest's, so that a clean or already washed one can be tapped
// and answered as a mistake.
void CleanerSceneController::ActivateWindows() {
    waiting_ = true;
    Engine::Handle<CleanerSceneController> self(this);
    // The tip gets a function instead of a fixed point, so each call draws again from the windows
    // still in the quest.
    selectWindowTip.Start([self] { return self ? self->GetRandomWindowPosition() : Engine::Vector3{}; });
    for (const auto& w : windows)
        if (w) w->Activate();
}

void CleanerSceneController::DeactivateWindows() {
    waiting_ = false;
    selectWindowTip.Stop();
    for (const auto& w : windows)
        if (w) w->Deactivate();
}

void CleanerSceneController::DeactivateWindowTip() {
    selectWindowTip.Stop();
}

Engine::Vector3 CleanerSceneController::GetRandomWindowPosition() {
    if (quest.empty()) return transform()->position();
    // The index must stay below the quest's size, so this relies on Range leaving out its upper
    // bound.
    const int index = Engine::Random::Range(0, static_cast<int>(quest.size()));
    const auto& [window, windowDirt] = quest[static_cast<std::size_t>(index)];
    if (windowDirt) return windowDirt->transform()->position();
    return window ? window->transform()->position() : transform()->position();
}

void CleanerSceneController::OnWindowClickedObject(Engine::GameObject* object) {
    OnWindowClicked(object ? object->GetComponent<Window>() : nullptr);
}

void CleanerSceneController::OnWindowClicked(Window* window) {
    // Only while the game waits for a window: a click made from code (a handler clicks even
    // while disabled) must not start a second window over the one being washed.
    if (!window || !waiting_) return;
    if (Cleaner::Dirt* windowDirt = DirtOf(window)) {
        waiting_ = false;
        // Both handles are set before MoveToWindow, which reads selected for the crane's goal,
        // while the later steps read dirt.
        dirt = Engine::Handle<Cleaner::Dirt>(windowDirt);
        selected = Engine::Handle<Window>(window);
        DeactivateWindows();
        MoveToWindow();
        return;
    }
    // waiting_ stays true on this path, so the player can tap again at once.
    window->Blink();
    Mistake();
}

void CleanerSceneController::Mistake() {
    if (mistakeSound) mistakeSound->Play();
}

void CleanerSceneController::MoveToWindow() {
    if (gameProgress) gameProgress->Hide();
    Kormo::AdsManager::HideSmallBanner();
    bannerHidden_ = true;
    if (!_craneController) {
        Engine::Log::Error(Where(*this) + ": no crane; washing starts where the cradle is");
        StartWashing();
        return;
    }
    startWashing_ = Engine::Delegate<void()>(this, &CleanerSceneController::StartWashing);
    // Subscribed before the move begins, so its end cannot be missed.
    _craneController->OnEndMove.Add(startWashing_);
    _craneController->MoveTo(selected->transform()->position());
}

void CleanerSceneController::StartWashing() {
    // Removed on arrival, since otherwise the next window's move would call this twice and start
    // two washes.
    if (_craneController && startWashing_) _craneController->OnEndMove.Remove(startWashing_);
    FocusCameraOnWindow(selected.Get());
    Engine::Handle<CleanerSceneController> self(this);
    Engine::Tween::DelayedCall(
        0.5f,
        [self] {
            if (!self) return;
            // The slider is reset before the stage runs: a stage that reports at once would have
            // its progress overwritten by the 0.
            self->ShowMiniGameSlider();
            self->RunStage(0);
        },
        true, gameObject());
}

void CleanerSceneController::FocusCameraOnWindow(Window* window) {
    if (_camera && window) _camera->Focus(window->transform());
}

void CleanerSceneController::ShowMiniGameSlider() {
    if (miniGameProgress) {
        miniGameProgress->SetRange(0, static_cast<float>(TargetProgress()));
        miniGameProgress->SetValue(0);
    }
    if (miniGameProgressShowable) miniGameProgressShowable->Show();
}

void CleanerSceneController::HideMiniGameSlider() {
    if (miniGameProgressShowable) miniGameProgressShowable->Hide();
}

void CleanerSceneController::UpdateMiniGameSlider(int value) {
    if (miniGameProgress) miniGameProgress->SetValue(static_cast<float>(value));
}

void CleanerSceneController::RunStage(int index) {
    if (index < 0 || index >= static_cast<int>(stages.size())) return;
    WashingStage* stage = stages[static_cast<std::size_t>(index)].Get();
    if (!stage) return;
    stage->SetDirt(dirt.Get());
    stage->Run();
}

// Called from the stage's own OnComplete, so the next stage starts within the same call. With
// three stages, 0 and 1 lead on and 2 finishes the window.
void CleanerSceneController::CompleteStage(int index) {
    if (index == static_cast<int>(stages.size()) - 1)
        Complete();
    else
        RunStage(index + 1);
}

void CleanerSceneController::UpdateMiniGameProgress(int stageProgress, int stageIndex) {
    const int bubbles = dirt ? static_cast<int>(dirt->Bubbles().size()) : 0;
    // Stages count from zero on their own, so the finished ones are added: with nine bubbles, 4
    // reported by stage 1 puts the slider at 13.
    UpdateMiniGameSlider(stageProgress + stageIndex * bubbles);
}

// The quest, the dirt and the banner are settled at once; the zoom out follows after a second, and
// the panel ticks only after the time its Show returns, or without a wait if there is no panel.
void CleanerSceneController::Complete() {
    Window* window = selected.Get();
    RemoveWindowFromQuest();
    RemoveDirt();
    if (window) window->Blink();
    HideMiniGameSlider();
    Kormo::AdsManager::RefreshSmallBannerForCurrentScene();
    bannerHidden_ = false;
    Engine::Handle<CleanerSceneController> self(this);
    Engine::Tween::DelayedCall(
        1,
        [self] {
            if (!self) return;
            self->ResetCamera();
            const float shown = self->gameProgress ? self->gameProgress->Show() : 0.f;
            Engine::Tween::DelayedCall(
                shown,
                [self] {
                    if (self) self->UpdateGameProgress();
                },
                true, self->gameObject());
        },
        true, gameObject());
}

void CleanerSceneController::ResetCamera() {
    if (_camera) _camera->ResetFocus();
}

void CleanerSceneController::RemoveWindowFromQuest() {
    const Window* window = selected.Get();
    std::erase_if(quest, [window](const auto& e) { return e.first.Get() == window; });
}

// The dirt handle is reset last because it is needed to reach the object, and the stages let go of
// the dirt so that none keeps working on a destroyed one.
void CleanerSceneController::RemoveDirt() {
    if (dirt) Engine::Object::Destroy(dirt->gameObject());
    for (const auto& s : stages)
        if (s) s->SetDirt(nullptr);
    dirt.Reset();
}

void CleanerSceneController::UpdateGameProgress() {
    // The item index is the count before the increment: the third of three windows completes item
    // 2, then currentLoop reaches 3 and the game ends.
    if (gameProgress) gameProgress->Complete(currentLoop);
    currentLoop += 1;
    if (currentLoop >= gameLoops) {
        EndGame();
        return;
    }
    ActivateWindows();
}

void CleanerSceneController::EndGame() {
    // Reached from the last window, from an empty quest and from a scene binding, yet the scene
    // must be switched only once.
    if (switched_) return;
    switched_ = true;
    DeactivateWindows();
    Kormo::SceneLoader::SwitchToScene(Kormo::Scenes::SchoolRoom, endGameFadeTime);
}

}  // namespace Game::Cleaner
