// The rate-me dialog for a child's parent: after some finished mini-games a scene offer
// redirects the transition to a scene with a spoken and written question, a row of stars, a
// rate button and a close button. A positive rating opens the application's own store page;
// a negative one or a close is counted. Counters in preferences stop the dialog for good
// after one positive rating, two negative ones or three closes. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "engine/audio/clip.h"
#include "engine/core/delegate.h"
#include "engine/core/object.h"
#include "engine/core/runtime.h"
#include "engine/routine/routine.h"
#include "framework/core/safe_event.h"
#include "framework/scenes/scene_offer.h"

namespace RateMePlugin {

enum class DialogState : std::uint8_t { Hide = 0, ShowWithScene = 1, ShowPrefabOnly = 2 };

class RateMeModule {
public:
    // Its entry in the framework's module table: a reset forgets the run's state and the
    // dialog's listeners (the counters stay in the preferences).
    static Engine::ModuleDef Module();
    using Clip = std::shared_ptr<Engine::AudioClip>;
    using CloseCallback = Engine::Delegate<void(bool)>;
    // Plays a clip in the voice group and answers how to stop it. The audio layer stands
    // above the framework, so the application installs it; without one the question is silent.
    using VoicePlayer = std::function<std::function<void()>(const Clip&)>;

    static constexpr std::string_view audioFileKormoName = "kormo_rateme_dialogue";
    static constexpr std::string_view prefCloseCountKey = "RateMeModule:closed";
    static constexpr std::string_view prefNegativeCountKey = "RateMeModule:negative";
    static constexpr std::string_view prefPositiveCountKey = "RateMeModule:positive";
    static constexpr std::string_view resourcesFolderName = "RateMeModuleRes/";
    static constexpr int blockDialogAfterNegativeReviewLimit = 2;
    static constexpr int blockDialogAfterCloseLimit = 3;
    // Seconds of real time from a positive star to the automatic rating.
    static constexpr float autoReviewDelay = 1.0f;

    // Hides when not `show`; otherwise, when `ignoreInternalDelay` or CanShow(now), shows the
    // dialog's scene (`load_scene`: the caller loads it) or its template on top of the scene.
    static bool ShowDialogue(bool show, bool ignoreInternalDelay, bool load_scene);
    // The internet is reachable, `t` (game time) is after the last dialog's interval and an
    // evaluation is still wanted.
    static bool CanShow(float t);
    static bool IsVisible();
    // Obsolete: SetIntervalNotScene is the form to call.
    static void SetInterval(float interval);
    static void SetIntervalNotScene(float interval);
    // Stops the question at once; with `play`, plays it in the voice group.
    static void PlaySound(bool play);
    // Opens the store page (no callback).
    static void RateApplication();
    // The question's text: the text table's entry for `key`, else the shipped fallback text.
    static std::string GetLocalisedText(std::string_view key);
    static std::string GetLocalisedText();
    // The question's clip: the localization's clip, else the shipped one of the language,
    // else the shipped English one.
    static Clip GetLocalisedAudio();
    // No positive rating, at most one negative rating and fewer than three closes yet.
    static bool IsValidEvaluation();
    // Told the final choice when the dialog completes.
    static Kormo::SafeEvent<CloseCallback>& OnCloseDialogue();

    // Enters a state; false (and nothing) off the mobile platforms. A visible state answers
    // true (false when the template is missing); Hide answers false.
    static bool SetDialogueState(DialogState state);

    // The dialog's handlers, which its components' events reach.
    static void OnRateStarClicked(bool positive, float xOffset);
    static void OnRateButtonClicked();
    static void OnDialogClosed();
    static void OnReviewCompleted();

    static void SetVoicePlayer(VoicePlayer player);

    // State, for the developer menu and tests.
    static DialogState dialogState();
    static bool positive();
    static int countOfCloseDialog();
    static int countOfNegativeReview();
    static int countOfPositiveReview();
    static float lastDialogTime();
    static float dialogInterval();
    static Engine::GameObject* rate_me_panel();
    // The choice a tap on the rate button with ignoreStars makes.
    static void SetPositive(bool value);

private:
    static void EnsureSetUp();
    static bool LoadPrefab();
    static void CountUp(std::string_view key, int& counter);
};

// The offer base of the rate-me dialog: asked on every transition once the screen is dark.
class RataMeBaseOffer : public Kormo::SceneManagement::SceneOfferBase {
public:
    static constexpr int kPriority = 50;
    static constexpr std::string_view offerTypeName = "RateMePlugin.RateMeOffer";

    RataMeBaseOffer() { allowOnSameScene = true; }

    int priority() override { return kPriority; }
    // Empty off the mobile platforms, or as the base finds it (no scenes, offer scene not built).
    bool IsEmpty() override;
    // False (with a warning) once no evaluation is wanted; else internet and a listed scene.
    bool CanBeShown(const std::string& current_scene) override;
    // Shows the dialog's scene and waits for it to close (ShownNoAds), or Skipped.
    Kormo::OfferReply OnShow(const std::string& current_scene) override;

    // Obsolete hooks, all neutral.
    virtual bool ExtraConditions(const std::string&, const std::string&) { return true; }
    virtual void OnShowDialog(const std::string&, const std::string&) {}
    virtual bool IsCanBeShown(const std::string&) { return true; }

    // The developer menu's line on the game's offer.
    static void AddRateMeInfoToHiddenMenu(std::string& text);

private:
    void OnDialogueClosed(bool positive);
    Kormo::SafeEvent<RateMeModule::CloseCallback>::Callback closeListener;
};

// The game's offer: after the end of a mini-game, on the second and the seventh eligible
// transition of a run, at most every 360 s of game time.
class RateMeOffer : public RataMeBaseOffer {
public:
    static constexpr float kInterval = 360.0f;

    std::set<std::string> ScenesList() override { return rate_me_after_end; }
    std::string OfferScene() override { return "RateMeScene"; }
    float Interval(const std::string&) override { return kInterval; }
    bool CanBeShown(const std::string& current_scene) override;

    int rate_us_counter = 0;
    std::set<std::string> rate_me_after_end{
        "CleanMaster", "Pilot",   "DoctorRoom", "LibraryGame", "TaxiDriverEndCutScene",
        "Astronaut",   "Fireman", "IceCream",   "RoadRepair"};
};

// Registers the dialog's component types and its developer-menu line.
void RegisterRateMeTypes();

}  // namespace RateMePlugin
