// The quality menu and its quality levels, link taps, rotation, offline plug, delayed
// destruction and the update button.
#include "framework/utility/small_components.h"

#include <algorithm>

#include "engine/core/fields.h"
#include "engine/core/prefs.h"
#include "engine/core/runtime.h"
#include "engine/platform/platform.h"
#include "framework/core/coroutine_handler.h"
#include "framework/core/debug.h"
#include "framework/core/settings.h"

namespace Kormo {

namespace {

// All the quality data sits in one struct so that a reset can replace it as a whole. `current` is
// an index into `names` and is kept within it by both setters.
struct QualityState {
    std::vector<std::string> names{"Low", "Medium", "High"};
    int current = 2;
    bool lastExpensive = true;
};

// A local static is built on first use, so the levels can be read even during the start-up of
// other statics.
QualityState& Quality() {
    static QualityState state;
    return state;
}

}  // namespace

const std::vector<std::string>& QualityLevels::Names() {
    return Quality().names;
}

void QualityLevels::SetNames(std::vector<std::string> names) {
    // An empty list would make the upper bound of the clamps -1, below their lower bound, which
    // std::clamp does not permit.
    if (names.empty()) {
        Utility::KormoDebugExtensions::Error(Utility::KormoDebug::Game,
                                             "QualityLevels: no quality levels given");
        return;
    }
    QualityState& q = Quality();
    q.names = std::move(names);
    // Count reads the new list, so this has to follow the assignment: with current 2 and two new
    // names, the level becomes 1.
    q.current = std::clamp(q.current, 0, Count() - 1);
}

int QualityLevels::Count() {
    return static_cast<int>(Quality().names.size());
}

int QualityLevels::GetQualityLevel() {
    return Quality().current;
}

// Levels outside the list go to the nearest end: with three names, 5 becomes 2 and -1 becomes 0.
// The flag is only recorded, for LastChangeWasExpensive.
void QualityLevels::SetQualityLevel(int level, bool applyExpensiveChanges) {
    QualityState& q = Quality();
    q.current = std::clamp(level, 0, Count() - 1);
    q.lastExpensive = applyExpensiveChanges;
}

bool QualityLevels::LastChangeWasExpensive() {
    return Quality().lastExpensive;
}

void QualitySettingsMenu::VisitFields(Engine::FieldVisitor& v) {
    v.Field("levelName", levelName);
    v.Field("fillProgress", fillProgress);
    v.Field("increaseLevel", increaseLevel);
    v.Field("decreaseLevel", decreaseLevel);
}

void QualitySettingsMenu::Awake() {
    // Holds the highest level index, not the number of levels: 2 for three names. It is read once,
    // so names set later don't move the menu's limit.
    levelCount = QualityLevels::Count() - 1;
    // A stored level from a build with more levels is brought into range.
    const int stored = std::clamp(
        Engine::PlayerPrefs::GetInt(settingLevelPref, QualityLevels::GetQualityLevel()), 0, levelCount);
    // Applied here because OnEnable takes its starting level from QualityLevels, not from the
    // preference. An equal level is skipped, which also leaves the expensive flag untouched.
    if (stored != QualityLevels::GetQualityLevel()) QualityLevels::SetQualityLevel(stored, false);
    // Kept in a member because OnDestroy needs the same delegate to remove it; the lambda captures
    // this menu.
    upListener = Engine::Delegate<void(Engine::PointerEventData&)>(
        [this](Engine::PointerEventData&) { IncreaseLevel(); });
    downListener = Engine::Delegate<void(Engine::PointerEventData&)>(
        [this](Engine::PointerEventData&) { DecreseLevel(); });
    if (PointerClickHandler* up = increaseLevel.Get()) up->OnClick(upListener);
    if (PointerClickHandler* down = decreaseLevel.Get()) down->OnClick(downListener);
}

void QualitySettingsMenu::OnDestroy() {
    // The buttons may outlive the menu; their taps must not reach it then.
    if (PointerClickHandler* up = increaseLevel.Get()) up->click.Remove(upListener);
    if (PointerClickHandler* down = decreaseLevel.Get()) down->click.Remove(downListener);
}

void QualitySettingsMenu::OnEnable() {
    SetLevel(QualityLevels::GetQualityLevel());
}

// The chosen level takes effect only here. Taps change just the target, the display and the
// preference, so stepping through several levels costs one expensive change when the menu closes.
void QualitySettingsMenu::OnDisable() {
    QualityLevels::SetQualityLevel(targetLevel, true);
}

void QualitySettingsMenu::SetLevel(int level) {
    targetLevel = level;
    // With a single level the bar is simply full.
    const float fill = levelCount > 0 ? static_cast<float>(level) / static_cast<float>(levelCount) : 1.f;
    // The bar's right anchor carries the progress: level 1 with levelCount 2 gives 0.5.
    if (Engine::RectTransform* bar = fillProgress.Get()) bar->anchorMax = {fill, 1};
    if (Engine::Text* text = levelName.Get()) text->text = GetLevelName(level);
    Engine::PlayerPrefs::SetInt(settingLevelPref, level);
}

void QualitySettingsMenu::IncreaseLevel() {
    // Stops at the top level without wrapping round, so repeated taps there neither redraw nor
    // store anything.
    if (targetLevel < levelCount) SetLevel(targetLevel + 1);
}

void QualitySettingsMenu::DecreseLevel() {
    if (targetLevel > 0) SetLevel(targetLevel - 1);
}

std::string QualitySettingsMenu::GetLevelName(int level) const {
    const std::vector<std::string>& names = QualityLevels::Names();
    // The check matters because SetNames may have shortened the list since levelCount was read;
    // such a level gets an empty name.
    return level >= 0 && level < static_cast<int>(names.size()) ? names[static_cast<std::size_t>(level)]
                                                                : std::string{};
}

void OpenURL::VisitFields(Engine::FieldVisitor& v) {
    v.Field("URL", URL);
    v.Field("overrideForIOS", overrideForIOS);
}

void OpenURL::Click(Engine::PointerEventData& /*data*/) {
    const bool ios = Engine::Platform::Current() == Engine::RuntimePlatform::IPhonePlayer;
    // An empty override falls back to the common URL on iOS too.
    Engine::Platform::OpenURL(ios && !overrideForIOS.empty() ? overrideForIOS : URL);
}

void OpenPolicyURL::VisitFields(Engine::FieldVisitor& v) {
    v.Field("openTermsOfUse", openTermsOfUse);
}

// Evaluated afresh on each call, so the check in Start and the later tap follow the same choice of
// platform and document.
std::string OpenPolicyURL::GetURL() const {
    const KormoSettingsData& s = KormoSettings::settings();
    if (Engine::Platform::Current() == Engine::RuntimePlatform::IPhonePlayer)
        return openTermsOfUse ? s.ios_terms_url : s.ios_policy_url;
    return openTermsOfUse ? s.android_terms_url : s.android_policy_url;
}

void OpenPolicyURL::Start() {
    // A link without an address hides its whole object, so there is nothing to tap.
    if (GetURL().empty()) gameObject()->SetActive(false);
}

void OpenPolicyURL::Click(Engine::PointerEventData& /*data*/) {
    Engine::Platform::OpenURL(GetURL());
}

void EndlessRotation::VisitFields(Engine::FieldVisitor& v) {
    v.Field("current_speed", current_speed);
}

void EndlessRotation::Awake() {
    // Converted once, so changing current_speed after Awake has no effect on the rotation.
    rotate_per_frame = Engine::Quaternion::Euler(current_speed);
}

void EndlessRotation::Update() {
    // The step is applied per frame without the elapsed time, so the turning rate follows the
    // frame rate. Multiplying on the right turns the object about its own axes.
    transform()->SetLocalRotation(transform()->localRotation() * rotate_per_frame);
}

namespace Utility {

void NoInternetPlug::VisitFields(Engine::FieldVisitor& v) {
    v.Field("plug", plug);
    v.Field("forAssetBundlesOnly", forAssetBundlesOnly);
}

void NoInternetPlug::OnEnable() {
    // Returns before anything is scheduled, which leaves the plug in the state it already has.
    if (forAssetBundlesOnly && !KormoSettings::AllowedAssetBundles()) return;
    // Called directly so that the plug is right at once, without depending on the first repeat.
    Refresh();
    action = DelayedCallHandler::InvokeRepeating(*this, Engine::Action(this, &NoInternetPlug::Refresh), 1.f);
}

void NoInternetPlug::OnDisable() {
    // Ends the polling while disabled; each OnEnable starts a new repetition, so a leftover one
    // would add to it.
    DelayedCallHandler::StopDelayedCall(action);
    action = {};
}

void NoInternetPlug::Refresh() {
    // The plug should not be this component's own object or a parent of it: hiding it while online
    // would disable the component and end the polling.
    if (Engine::GameObject* object = plug.Get())
        object->SetActive(Engine::Platform::InternetReachability() ==
                          Engine::NetworkReachability::NotReachable);
}

void DestroyWithDelay::VisitFields(Engine::FieldVisitor& v) {
    v.Field("seconds", seconds);
}

void DestroyWithDelay::OnStart() {
    // Destroys the whole object, not just this component, with the delay counted from OnStart.
    Engine::Object::Destroy(gameObject(), seconds);
}

}  // namespace Utility

void UpdateAppButton::Awake() {
    gameObject()->SetActive(false);
}

Engine::ModuleDef QualityLevels::Module() {
    // Assigning a fresh state restores the three default names, level 2 and the flag in one step.
    // The static object itself stays, so references returned by Names remain valid.
    return {.name = "utility.quality_levels", .reset = [] { Quality() = QualityState{}; }};
}

}  // namespace Kormo
