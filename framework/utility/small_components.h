// Small scene components of the framework: the quality menu over the graphics quality
// levels, the link taps, a constant rotation, the offline plug, delayed self-destruction
// and the hidden update button.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/runtime.h"
#include "engine/routine/routine.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "framework/utility/click_handlers.h"

namespace Kormo {

// The device's graphics quality levels (the desktop has no such setting, so the list is
// kept here). Defaults: "Low", "Medium", "High", current level the highest.
struct QualityLevels {
    // Its entry in the framework's module table: how Runtime::Reset restores it.
    static Engine::ModuleDef Module();
    static const std::vector<std::string>& Names();
    // Replaces the levels (an empty list is refused); the current level is clamped into it.
    static void SetNames(std::vector<std::string> names);
    static int Count();
    static int GetQualityLevel();
    // Switches the level; with applyExpensiveChanges false the costly changes wait.
    static void SetQualityLevel(int level, bool applyExpensiveChanges);
    // Whether the last switch applied the expensive changes.
    static bool LastChangeWasExpensive();
};

// A menu that steps through the quality levels and keeps the choice in "QualitySettingsLevel".
class QualitySettingsMenu : public Engine::Component {
public:
    static constexpr std::string_view settingLevelPref = "QualitySettingsLevel";

    ENGINE_COMPONENT(QualitySettingsMenu)
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    // Shows and stores `level` (the switch itself happens when the menu closes).
    void SetLevel(int level);
    // One level up while below the highest.
    void IncreaseLevel();
    // One level down while above 0.
    void DecreseLevel();
    // The platform's name of a quality level.
    virtual std::string GetLevelName(int level) const;

    int TargetLevel() const { return targetLevel; }
    int LevelCount() const { return levelCount; }

    Engine::Handle<Engine::Text> levelName;
    Engine::Handle<Engine::RectTransform> fillProgress;
    Engine::Handle<PointerClickHandler> increaseLevel;
    Engine::Handle<PointerClickHandler> decreaseLevel;

private:
    int targetLevel = 0;
    // The highest level index.
    int levelCount = 0;
    Engine::Delegate<void(Engine::PointerEventData&)> upListener;
    Engine::Delegate<void(Engine::PointerEventData&)> downListener;
};

// A tap opens URL (overrideForIOS on iOS when set) in the system browser.
class OpenURL : public PointerClickBase {
    ENGINE_COMPONENT(OpenURL)
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void Click(Engine::PointerEventData& data) override;

    std::string URL = "https://kormo.games";
    std::string overrideForIOS;
};

// A tap opens the privacy-policy or terms-of-use page of the framework settings; the object
// deactivates itself at start when that address is empty.
class OpenPolicyURL : public PointerClickBase {
    ENGINE_COMPONENT(OpenPolicyURL)
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void Start() override;
    void Click(Engine::PointerEventData& data) override;
    std::string GetURL() const;

    bool openTermsOfUse = false;
};

// Turns its object by current_speed degrees (about x, y, z) every frame.
class EndlessRotation : public Engine::Component {
    ENGINE_COMPONENT(EndlessRotation)
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void Awake() override;
    void Update() override;

    Engine::Vector3 current_speed{0, 0, 1};

private:
    Engine::Quaternion rotate_per_frame;
};

namespace Utility {

// Shows `plug` exactly while the device is offline, checked at once and every second of
// game time while enabled (only with content packages on when forAssetBundlesOnly).
class NoInternetPlug : public Engine::Component {
    ENGINE_COMPONENT(NoInternetPlug)
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void OnEnable() override;
    void OnDisable() override;
    void Refresh();

    Engine::Handle<Engine::GameObject> plug;
    bool forAssetBundlesOnly = false;

private:
    Engine::Coroutine action;
};

// OnStart (bound in scene data) destroys its object after `seconds` of game time.
class DestroyWithDelay : public Engine::Component {
    ENGINE_COMPONENT(DestroyWithDelay)
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void OnStart();

    float seconds = 3;
};

}  // namespace Utility

// Hides itself when created: there is no in-app update on this platform's menu.
class UpdateAppButton : public Engine::Component {
    ENGINE_COMPONENT(UpdateAppButton)
    void Awake() override;
};

}  // namespace Kormo
