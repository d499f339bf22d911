// The scene component that schedules a localized notification for a fixed time of the next
// day: on Android, 3 s of game time after it is created, a request in the device's language
// (else English, else the first text) for tomorrow 00:00 plus the data's minutes. A repeating
// request is scheduled once per identifier (remembered in "BuildNotify_" + id).
#pragma once

#include <string>
#include <vector>

#include "engine/core/object.h"
#include "framework/localization/languages.h"
#include "framework/notifications/native_notifications.h"

namespace Kormo {

class NotificationBuilder : public Engine::Component {
    ENGINE_COMPONENT_NAMED(NotificationBuilder, "Kormo.NotificationBuilder")

public:
    static constexpr float kBuildDelay = 3.f;  // seconds of game time
    static constexpr std::string_view kScheduledPrefPrefix = "BuildNotify_";

    // The request as the scene data gives it. Scene data has no 64-bit integers: the repeat
    // interval is written as decimal text of milliseconds.
    struct Info {
        int id = -1;
        std::string title;
        std::string message;
        int targetTime = 0;  // minutes after midnight
        std::string repeatRate = "0";
        std::string intentInfo;
        bool sound = true;
        bool visibleIcon = true;
        std::string url;
        std::string backgroundName{NativeNotifications::defaultBackgroundName};
        std::string smallIconName{NativeNotifications::defaultSmallIconName};
        std::string styleName{NativeNotifications::defaultStyleName};
        bool isCustomNotification = false;
        void VisitFields(Engine::FieldVisitor& v);
    };
    struct LocalizedNotify {
        Languages::Language lang = Languages::Language::English;
        std::string title;
        std::string message;
        void VisitFields(Engine::FieldVisitor& v);
    };

    void VisitFields(Engine::FieldVisitor& visitor) override;
    void Awake() override;

    // Schedules the request (see above); false when nothing was scheduled.
    bool Build() const { return Build(info, localizedText); }
    static bool Build(const std::vector<Info>& info, const std::vector<LocalizedNotify>& texts);
    // The text for `language`: its first entry, else the first English one, else the first.
    static const LocalizedNotify* ChooseText(const std::vector<LocalizedNotify>& texts,
                                             std::optional<Languages::Language> language);

    bool awakeBuild = true;
    // One request; scene data writes it as a list of one ("info": [{...}]).
    std::vector<Info> info;
    std::vector<LocalizedNotify> localizedText;
};

// Registers NotificationBuilder and the notifications' developer-menu contributions.
void RegisterNotificationsTypes();

}  // namespace Kormo
