// The scene component behind notification_builder.h, and the module's registration.
#include "framework/notifications/notification_builder.h"

#include <charconv>
#include <ctime>

#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/core/random.h"
#include "engine/core/typeregistry.h"
#include "engine/platform/notifications_plugin.h"
#include "engine/platform/platform.h"
#include "framework/core/coroutine_handler.h"
#include "framework/core/hidden_menu_extension.h"

namespace Kormo {

void NotificationBuilder::Info::VisitFields(Engine::FieldVisitor& v) {
    v.Field("id", id);
    v.Field("title", title);
    v.Field("message", message);
    v.Field("targetTime", targetTime);
    v.Field("repeatRate", repeatRate);
    v.Field("intentInfo", intentInfo);
    v.Field("sound", sound);
    v.Field("visibleIcon", visibleIcon);
    v.Field("url", url);
    v.Field("backgroundName", backgroundName);
    v.Field("smallIconName", smallIconName);
    v.Field("styleName", styleName);
    v.Field("isCustomNotification", isCustomNotification);
}

void NotificationBuilder::LocalizedNotify::VisitFields(Engine::FieldVisitor& v) {
    v.Field("lang", lang, Languages::FieldValues());
    v.Field("title", title);
    v.Field("message", message);
}

void NotificationBuilder::VisitFields(Engine::FieldVisitor& visitor) {
    visitor.Field("awakeBuild", awakeBuild);
    visitor.Field("info", info);
    visitor.Field("localizedText", localizedText);
}

void NotificationBuilder::Awake() {
    if (!awakeBuild || Engine::Platform::Current() != Engine::RuntimePlatform::Android) return;
    // On the persistent host: the request is made even when the scene is left meanwhile.
    // The data is copied, so the call never reaches back into the component.
    DelayedCallHandler::DelayedCallScaled([data = info, texts = localizedText] { Build(data, texts); },
                                          kBuildDelay);
}

const NotificationBuilder::LocalizedNotify* NotificationBuilder::ChooseText(
    const std::vector<LocalizedNotify>& texts, std::optional<Languages::Language> language) {
    if (texts.empty()) return nullptr;
    for (const auto& entry : texts)
        if (language && entry.lang == *language) return &entry;
    for (const auto& entry : texts)
        if (entry.lang == Languages::Language::English) return &entry;
    return &texts.front();
}

bool NotificationBuilder::Build(const std::vector<Info>& info, const std::vector<LocalizedNotify>& texts) {
    const Info data = info.empty() ? Info{} : info.front();
    std::int64_t repeat = 0;
    const auto* end = data.repeatRate.data() + data.repeatRate.size();
    if (std::from_chars(data.repeatRate.data(), end, repeat).ec != std::errc{} || repeat < 0) {
        Engine::Log::Error("NotificationBuilder: the repeat interval \"" + data.repeatRate +
                           "\" is no number of milliseconds; the notification is sent once");
        repeat = 0;
    }
    NativeNotifications::Builder request(data.id, data.title, data.message, data.isCustomNotification);
    request.RepeatMillis(repeat)
        .OpenIntent(data.intentInfo)
        .Sound(data.sound)
        .VisibleIcon(data.visibleIcon)
        .OpenUrl(data.url)
        .Background(data.backgroundName)
        .SmallIcon(data.smallIconName)
        .StyleType(data.styleName);

    const LocalizedNotify* text =
        ChooseText(texts, Languages::FromIsoCode(Engine::Platform::SystemLanguage()));
    if (!text) {
        Engine::Log::Error("NotificationBuilder: localized text for not found.");
        return false;
    }
    request.Title(text->title).Message(text->message);

    if (repeat != 0) {
        // (Checked after the text, so that a request that cannot be made is not remembered as
        // made.) A repeating request is scheduled once per identifier, so it needs one that holds
        // across runs: an unset one is refused rather than drawn anew each run.
        if (request.id == -1) {
            Engine::Log::Error(
                "NotificationBuilder: a repeating notification needs an identifier; nothing is scheduled");
            return false;
        }
        const std::string key = std::string(kScheduledPrefPrefix) + std::to_string(request.id);
        if (Engine::PlayerPrefs::HasKey(key)) return false;
        Engine::PlayerPrefs::SetString(key, "1");
    }

    // Tomorrow 00:00 local time plus the data's minutes.
    const std::time_t now = std::chrono::system_clock::to_time_t(NativeNotifications::Now());
    std::tm local{};
    localtime_r(&now, &local);
    local.tm_mday += 1;
    local.tm_hour = 0;
    local.tm_min = data.targetTime;
    local.tm_sec = 0;
    local.tm_isdst = -1;
    request.TargetTime(std::chrono::system_clock::from_time_t(std::mktime(&local)));
    return request.Build();
}

void RegisterNotificationsTypes() {
    Engine::TypeRegistry::Register<NotificationBuilder>();
    // The plug-in a device would have: this platform's stand-in on the Java bridge.
    Engine::NotificationPluginStandIn::EnsureRegistered();
    using Utility::HiddenMenuExtensions;
    HiddenMenuExtensions::AddBuildInfo("Kormo.NativeNotifications", "AddActiveNotificationInfoToHiddenMenu",
                                       0, NativeNotifications::AddActiveNotificationInfoToHiddenMenu);
    HiddenMenuExtensions::AddUtility("Kormo.NativeNotifications", "AddTestButtonToHiddenMenu", 0,
                                     NativeNotifications::AddTestButtonToHiddenMenu);
}

}  // namespace Kormo
