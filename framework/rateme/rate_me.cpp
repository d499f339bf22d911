// The rate-me module's state, its dialog handlers, the question's text and clip, and the
// scene offer that opens the dialog.
#include "framework/rateme/rate_me.h"

#include <cmath>
#include <sstream>
#include <utility>

#include "engine/core/prefs.h"
#include "engine/core/resources.h"
#include "engine/core/scenedata.h"
#include "engine/core/time.h"
#include "engine/platform/platform.h"
#include "framework/core/coroutine_handler.h"
#include "framework/core/debug.h"
#include "framework/core/editor_bridge.h"
#include "framework/core/next_frame_call.h"
#include "framework/localization/languages.h"
#include "framework/localization/localization_manager.h"
#include "framework/rateme/rate_me_components.h"
#include "framework/store/in_app_review.h"

namespace RateMePlugin {

namespace {

using Kormo::Utility::KormoDebug;
using Kormo::Utility::KormoDebugExtensions;

// One run's state, shared by the module's static functions through S(). A star tap sets
// `positive`, the rate button or the close button raises one of the three counts, and
// OnReviewCompleted sets `answered`, hides the dialog and tells the listeners. The counts mirror
// the preferences once EnsureSetUp has run; the other fields live in memory alone.
struct State {
    bool setUp = false;
    int countOfCloseDialog = 0;
    int countOfNegativeReview = 0;
    int countOfPositiveReview = 0;
    float dialogInterval = 60;
    // Holds the time at which the dialog was hidden plus the interval, so it is the moment after
    // which CanShow may pass again. Hidden at 100 s with an interval of 60, it becomes 160.
    float lastDialogTime = 0;
    DialogState dialogState = DialogState::Hide;
    // What the voice player returned for the question now playing; empty when there is nothing to
    // stop.
    std::function<void()> stopActiveSound;
    Engine::Coroutine delayToAutoReciew;
    bool positive = false;
    // The shown dialog has been answered: taps on it while it goes away count nothing more.
    bool answered = false;
    Engine::Handle<Engine::GameObject> rate_me_panel;
    RateMeModule::VoicePlayer voicePlayer;
};

State& S() {
    static State state;
    return state;
}

// Kept outside State, so the module's reset has to clear it separately.
Kormo::SafeEvent<RateMeModule::CloseCallback>& CloseDialogueEvent() {
    static Kormo::SafeEvent<RateMeModule::CloseCallback> event;
    return event;
}

bool DialogPlatform() {
    return Engine::Platform::IsMobile() || Kormo::Utility::EditorBridge::isEditor;
}

bool InternetReachable() {
    return Engine::Platform::InternetReachability() != Engine::NetworkReachability::NotReachable;
}

// Emptying the handle as well makes a repeated call do nothing, so handlers can call this without
// checking whether a timer is pending.
void StopAutoReview() {
    if (S().delayToAutoReciew) Kormo::DelayedCallHandler::StopDelayedCall(S().delayToAutoReciew);
    S().delayToAutoReciew = {};
}

// A shipped clip by resource path (the built content included): the first of the sound formats.
RateMeModule::Clip LoadShippedClip(const std::string& path) {
    for (const char* extension : {".ogg", ".wav"}) {
        const std::string file = Engine::Resources::FindFile(path + extension);
        if (!file.empty()) return Engine::AudioClip::Load(file);
    }
    return nullptr;
}

// The fallback text of `language`: the rest of the first line of "RateMeText" that starts
// with the language's name, after that name and one separator character.
std::optional<std::string> FallbackLine(const std::string& resource, Languages::Language language) {
    const std::string name = Languages::Name(language);
    std::istringstream lines(resource);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // The strict size test keeps substr in range and skips a line that holds the bare name.
        // For "English", a line "English=Hi" gives substr(8), which is "Hi", and "English=" gives
        // an empty text that still counts as found.
        if (line.size() > name.size() && line.starts_with(name)) return line.substr(name.size() + 1);
    }
    return std::nullopt;
}

}  // namespace

// ---- Module --------------------------------------------------------------------------------

void RateMeModule::EnsureSetUp() {
    State& s = S();
    if (s.setUp) return;
    // Set before the subscriptions so that they are made once; a second round would make one tap
    // run its handler twice. A reset clears both this flag and the events, after which the next
    // call reads the counts and subscribes again.
    s.setUp = true;
    s.countOfCloseDialog = Engine::PlayerPrefs::GetInt(prefCloseCountKey, 0);
    s.countOfNegativeReview = Engine::PlayerPrefs::GetInt(prefNegativeCountKey, 0);
    s.countOfPositiveReview = Engine::PlayerPrefs::GetInt(prefPositiveCountKey, 0);
    RateButtonScript::OnRateClicked() += Engine::Action(&OnRateButtonClicked);
    CloseButton::OnClose() += Engine::Action(&OnDialogClosed);
    StarScript::OnStarClicked() += StarScript::StarCallback(&OnRateStarClicked);
}

// The result says whether the dialog is now shown, so hiding answers false. `ignoreInternalDelay`
// skips the whole of CanShow: the internet test and the rating limits as well as the interval.
bool RateMeModule::ShowDialogue(bool show, bool ignoreInternalDelay, bool load_scene) {
    EnsureSetUp();
    if (!show) return SetDialogueState(DialogState::Hide);
    if (!ignoreInternalDelay && !CanShow(Engine::Time::time())) return false;
    return SetDialogueState(load_scene ? DialogState::ShowWithScene : DialogState::ShowPrefabOnly);
}

// The time comparison is strict: with lastDialogTime at 160, t = 160 is still refused. Before the
// first dialog that time is 0, so the interval holds nothing back.
bool RateMeModule::CanShow(float t) {
    EnsureSetUp();
    return InternetReachable() && t > S().lastDialogTime && IsValidEvaluation();
}

bool RateMeModule::IsVisible() {
    return S().dialogState != DialogState::Hide;
}

void RateMeModule::SetInterval(float interval) {
    SetIntervalNotScene(interval);
}

// Takes effect at the next hide, because lastDialogTime already contains the old interval.
void RateMeModule::SetIntervalNotScene(float interval) {
    S().dialogInterval = interval;
}

void RateMeModule::PlaySound(bool play) {
    State& s = S();
    // The stored function is taken out before it is called, so even if it throws, the same sound
    // is not stopped twice.
    if (std::function<void()> stop = std::exchange(s.stopActiveSound, nullptr)) {
        try {
            stop();
        } catch (const std::exception& e) {
            // The player comes from the application, so its exceptions are logged here rather than
            // breaking the showing or hiding that called this method.
            Kormo::Utils::LogException(e, "RateMe stop question");
        }
    }
    if (!play || !s.voicePlayer) return;
    const Clip clip = GetLocalisedAudio();
    if (!clip) return;
    try {
        // If the player throws, nothing is assigned and stopActiveSound stays empty from the
        // exchange above.
        s.stopActiveSound = s.voicePlayer(clip);
    } catch (const std::exception& e) {
        Kormo::Utils::LogException(e, "RateMe play question");
    }
}

void RateMeModule::RateApplication() {
    Kormo::Services::InAppReview::Launch(nullptr);
}

std::string RateMeModule::GetLocalisedText() {
    return GetLocalisedText(audioFileKormoName);
}

std::string RateMeModule::GetLocalisedText(std::string_view key) {
    const Languages::Language language = Languages::GetLanguage();
    const auto table = Kormo::LocalizationManager::localization_text();
    // The table is used only if it was loaded for the current language; otherwise the question
    // could appear in another one. An empty key goes straight to the shipped text.
    if (!key.empty() && table && table->loaded_lang() == language) {
        for (const auto& entry : table->data)
            if (entry.key == key) return entry.text;
    }
    const std::string resource = std::string(resourcesFolderName) + "RateMeText";
    if (!Engine::Resources::Exists(resource)) {
        KormoDebugExtensions::Error(KormoDebug::Game,
                                    "RateMeText not found in Resources/RateMeModuleRes/ directory.");
        return {};
    }
    // An unreadable resource becomes an empty text, which has no matching line and so ends in the
    // error below with an empty result.
    const std::string text = Engine::Resources::LoadText(resource).value_or(std::string{});
    if (auto line = FallbackLine(text, language)) return *line;
    // English is the second choice, and is not searched again when it was already the first.
    if (language != Languages::Language::English)
        if (auto line = FallbackLine(text, Languages::Language::English)) return *line;
    KormoDebugExtensions::Error(KormoDebug::Game,
                                "RateMeText have no text for " + Languages::Name(language) + " language.");
    return {};
}

RateMeModule::Clip RateMeModule::GetLocalisedAudio() {
    Clip clip;
    if (const auto* storage = Kormo::LocalizationManager::storage()) {
        // A true answer alone is not enough: the clip must also be non-null, or the search moves
        // on to the next source.
        if (storage->TryGetSoundLang(audioFileKormoName, clip) && clip) return clip;
        if (storage->TryGetSoundNonLang(audioFileKormoName, clip) && clip) return clip;
    }
    const std::string language = Languages::Name(Languages::GetLanguage());
    if ((clip = LoadShippedClip(std::string(resourcesFolderName) + "rateme_" + language))) return clip;
    // The error is logged even when the English clip then plays. If the language is already
    // English, the last line repeats the same lookup and normally gives null.
    KormoDebugExtensions::Error(
        KormoDebug::Game, "Sound rateme_" + language + " not found in Resources/RateMeModuleRes/ directory.");
    return LoadShippedClip(std::string(resourcesFolderName) + "rateme_English");
}

bool RateMeModule::IsValidEvaluation() {
    EnsureSetUp();
    const State& s = S();
    // The limits work independently: one negative rating and two closes still allow the dialog,
    // but one more of either, or a single positive rating, ends it.
    return s.countOfPositiveReview <= 0 && s.countOfNegativeReview < blockDialogAfterNegativeReviewLimit &&
           s.countOfCloseDialog < blockDialogAfterCloseLimit;
}

Kormo::SafeEvent<RateMeModule::CloseCallback>& RateMeModule::OnCloseDialogue() {
    return CloseDialogueEvent();
}

// Makes the template's copy once and answers true at once while that copy exists, so repeated
// shows reuse the same panel.
bool RateMeModule::LoadPrefab() {
    State& s = S();
    if (s.rate_me_panel) return true;
    const std::string path = std::string(resourcesFolderName) + "RateMeCanvas";
    const auto original = Engine::Resources::Load<Engine::Template>(path);
    if (!original) {
        KormoDebugExtensions::Error(KormoDebug::Game,
                                    "RateMeCanvas template not found in Resources/RateMeModuleRes/ folder.");
        return false;
    }
    Engine::GameObject* panel = Engine::Instantiate(*original);
    if (!panel) return false;
    // The copy waits inactive until the state shows it, and survives scene loads.
    panel->SetActive(false);
    Engine::GameObject::DontDestroyOnLoad(panel);
    s.rate_me_panel = panel;
    return true;
}

bool RateMeModule::SetDialogueState(DialogState state) {
    EnsureSetUp();
    if (!DialogPlatform()) return false;
    State& s = S();
    if (state != DialogState::Hide) {
        // Each show starts without a choice and accepts answers again. This happens before the
        // template is loaded, so a failed load also clears both flags but leaves dialogState as it
        // was.
        s.positive = false;
        s.answered = false;
        if (state == DialogState::ShowPrefabOnly) {
            if (!LoadPrefab()) return false;
            s.rate_me_panel->SetActive(true);
        }
        s.dialogState = state;
        return true;
    }
    // Only hiding a dialog that was shown starts the interval; a second Hide in a row does not
    // push the time further.
    if (s.dialogState != DialogState::Hide) s.lastDialogTime = Engine::Time::time() + s.dialogInterval;
    PlaySound(false);
    // Reads the old state, so it must come before the assignment below. A dialog shown with its
    // own scene has no panel to switch off here, and leaving that scene is up to others.
    if (s.dialogState == DialogState::ShowPrefabOnly && s.rate_me_panel) s.rate_me_panel->SetActive(false);
    s.dialogState = DialogState::Hide;
    return false;
}

void RateMeModule::OnRateStarClicked(bool positive, float /*xOffset*/) {
    State& s = S();
    if (s.answered) return;
    s.positive = positive;
    // Each star tap cancels the pending automatic rating. A positive star then starts a new
    // one-second wait, while a negative one leaves the decision to the rate or close button.
    StopAutoReview();
    if (positive)
        s.delayToAutoReciew = Kormo::DelayedCallHandler::DelayedCall(
            Engine::Action(&OnRateButtonClicked), autoReviewDelay, /*undestroyable=*/false);
}

// `counter` refers to a field of State, so the value in memory and the one in the preferences
// change together.
void RateMeModule::CountUp(std::string_view key, int& counter) {
    ++counter;
    Engine::PlayerPrefs::SetInt(key, counter);
    Kormo::NextFrameCall::SavePrefs();
}

void RateMeModule::OnRateButtonClicked() {
    // This handler serves both the button and the timer. Cancelling first keeps a tap made within
    // the second from being followed by a second, automatic rating.
    StopAutoReview();
    State& s = S();
    if (s.answered) return;
    if (s.positive) {
        // Counted before the review is launched, so the rating stands whatever the review flow
        // does. The dialog stays up until that flow calls OnReviewCompleted.
        CountUp(prefPositiveCountKey, s.countOfPositiveReview);
        Kormo::Services::InAppReview::Launch(Engine::Action(&OnReviewCompleted));
        return;
    }
    CountUp(prefNegativeCountKey, s.countOfNegativeReview);
    OnReviewCompleted();
}

void RateMeModule::OnDialogClosed() {
    State& s = S();
    if (s.answered) return;
    // Closing after a positive star counts as a positive rating and launches the review, not as a
    // close.
    if (s.positive) {
        OnRateButtonClicked();
        return;
    }
    StopAutoReview();
    CountUp(prefCloseCountKey, s.countOfCloseDialog);
    OnReviewCompleted();
}

void RateMeModule::OnReviewCompleted() {
    // Set first, so later taps are ignored. The dialog is hidden before the event is raised, so
    // listeners already see the Hide state, and `positive` survives because showing clears it, not
    // hiding.
    S().answered = true;
    SetDialogueState(DialogState::Hide);
    CloseDialogueEvent().Invoke(S().positive);
}

// A question already playing keeps the stop function of the player that started it.
void RateMeModule::SetVoicePlayer(VoicePlayer player) {
    S().voicePlayer = std::move(player);
}

DialogState RateMeModule::dialogState() {
    return S().dialogState;
}
bool RateMeModule::positive() {
    return S().positive;
}
void RateMeModule::SetPositive(bool value) {
    S().positive = value;
}
int RateMeModule::countOfCloseDialog() {
    // The counts come from the preferences, so a getter called before any dialog must load them
    // first or it would answer 0.
    EnsureSetUp();
    return S().countOfCloseDialog;
}
int RateMeModule::countOfNegativeReview() {
    EnsureSetUp();
    return S().countOfNegativeReview;
}
int RateMeModule::countOfPositiveReview() {
    EnsureSetUp();
    return S().countOfPositiveReview;
}
float RateMeModule::lastDialogTime() {
    return S().lastDialogTime;
}
float RateMeModule::dialogInterval() {
    return S().dialogInterval;
}
Engine::GameObject* RateMeModule::rate_me_panel() {
    return S().rate_me_panel.Get();
}

Engine::ModuleDef RateMeModule::Module() {
    return {.name = "rateme.module", .reset = [] {
                // This also drops the voice player, which has to be installed again or the
                // question stays silent.
                S() = State{};
                CloseDialogueEvent().Clear();
                // These events hold the handlers that EnsureSetUp added. With setUp false again
                // they would be added a second time if they were not cleared here.
                StarScript::OnStarClicked().Clear();
                RateButtonScript::OnRateClicked().Clear();
                CloseButton::OnClose().Clear();
            }};
}

// ---- The offer -----------------------------------------------------------------------------

bool RataMeBaseOffer::IsEmpty() {
    return !DialogPlatform() || SceneOfferBase::IsEmpty();
}

bool RataMeBaseOffer::CanBeShown(const std::string& current_scene) {
    if (!RateMeModule::IsValidEvaluation()) {
        Engine::Log::Warning("RateMe: the display limits are exceeded, the dialog is not shown any more.");
        return false;
    }
    return SceneOfferBase::CanBeShown(current_scene);
}

Kormo::OfferReply RataMeBaseOffer::OnShow(const std::string& /*current_scene*/) {
    // No listener is added when the state is refused, as off the mobile platforms, so a skipped
    // offer leaves nothing to undo.
    if (!RateMeModule::SetDialogueState(DialogState::ShowWithScene)) return Kormo::OfferReply::Skipped;
    // Built once and kept, so that the removal in OnDialogueClosed names the same delegate that
    // was added.
    if (!closeListener) closeListener = RateMeModule::CloseCallback(this, &RataMeBaseOffer::OnDialogueClosed);
    RateMeModule::OnCloseDialogue() += closeListener;
    return Kormo::OfferReply::ShownNoAds;
}

void RataMeBaseOffer::OnDialogueClosed(bool /*positive*/) {
    // Removed before completing, so one closing completes the offer once and the next OnShow can
    // add the listener again.
    RateMeModule::OnCloseDialogue() -= closeListener;
    OnComplete();
}

bool RateMeOffer::CanBeShown(const std::string& current_scene) {
    if (!RataMeBaseOffer::CanBeShown(current_scene)) return false;
    // Asking has a side effect: each call that passes the base checks uses up a turn. Passes 1 and
    // 3 to 6 answer false, 2 and 7 answer true, and from 8 on this object answers false.
    ++rate_us_counter;
    return rate_us_counter == 2 || rate_us_counter == 7;
}

void RataMeBaseOffer::AddRateMeInfoToHiddenMenu(std::string& text) {
    text += "Rate Me ";
    // A temporary offer made to read its settings; the counter of the offer in play is not
    // touched.
    RateMeOffer offer;
    if (offer.IsEmpty()) {
        text += "is <b>disabled!</b>";
    } else {
        text += "after: <b>";
        for (const std::string& scene : offer.ScenesList()) text += scene + " ";
        text += "</b>scenes. ";
        const float interval = offer.Interval({});
        // The largest float stands for an offer without repetition. RateMeOffer's 360 takes the
        // other branch and prints as "360", the cast dropping any fraction.
        if (interval == std::numeric_limits<float>::max())
            text += "<b>Once per session</b>";
        else
            text += "With interval: <b>" + std::to_string(static_cast<long long>(interval)) + "</b> sec";
    }
    text += "\n";
}

}  // namespace RateMePlugin
