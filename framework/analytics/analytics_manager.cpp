// The analytics facade behind analytics_manager.h.
#include "framework/analytics/analytics_manager.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <exception>
#include <stdexcept>
#include <system_error>

#include "engine/core/runtime.h"
#include "engine/platform/platform.h"
#include "framework/core/debug.h"

namespace Kormo {

using Utility::KormoDebug;
using Utility::KormoDebugExtensions;

namespace {

// Takes analytics events, checks their names and hands them to the subscribed sinks, and turns
// changes of the active scene into LogScreen events. The Log and LogEvent overloads differ in how
// they build the fields, and all end in the one overload that validates, tests for a mobile
// platform and dispatches. Sinks and screen-name hooks are kept in static lists without duplicates
// and are called through a guarded loop. Subscribing or logging runs Init first, so following the
// scenes needs no separate start-up call.
template <class T>
std::string NumberText(T value) {
    // to_chars writes the shortest text that reads back as the same value, so 0.5f gives "0.5".
    // That form fits in 64 characters for the number types used here.
    std::array<char, 64> text{};
    auto [end, ec] = std::to_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() ? std::string(text.data(), end) : std::string();
}

// The number of characters (code points) of UTF-8 text. A byte that does not begin a
// well-formed sequence counts as one character, so malformed text is never undercounted.
std::size_t CharacterCount(std::string_view text) {
    std::size_t count = 0;
    // Each pass counts one character while the body moves `i` past its bytes: C3 A9 takes one pass
    // of two bytes, a stray A9 one pass of one byte.
    for (std::size_t i = 0; i < text.size(); ++count) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // C0 and C1 could begin only overlong forms, and F5 and above only values past U+10FFFF,
        // so they get length 0, as continuation bytes do.
        const std::size_t length = lead < 0x80                    ? 1
                                   : lead >= 0xC2 && lead <= 0xDF ? 2
                                   : lead >= 0xE0 && lead <= 0xEF ? 3
                                   : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                                  : 0;
        // The length test must come before the continuation bytes are read, or a sequence cut off
        // at the end of the text would be read past its end.
        bool wellFormed = length > 0 && i + length <= text.size();
        for (std::size_t k = 1; wellFormed && k < length; ++k)
            wellFormed = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
        if (wellFormed && length >= 3) {
            // Overlong forms, surrogates and values above U+10FFFF are not characters.
            const auto second = static_cast<unsigned char>(text[i + 1]);
            // The second byte settles these cases: E0 with less than A0 would encode a value below
            // U+0800, ED with more than 9F a surrogate, F0 with less than 90 a value below
            // U+10000, and F4 with more than 8F one above U+10FFFF.
            if (lead == 0xE0) wellFormed = second >= 0xA0;
            if (lead == 0xED) wellFormed = second <= 0x9F;
            if (lead == 0xF0) wellFormed = second >= 0x90;
            if (lead == 0xF4) wellFormed = second <= 0x8F;
        }
        // After a malformed lead only one byte is skipped, so the bytes behind it are judged
        // afresh and the loop always advances.
        i += wellFormed ? length : 1;
    }
    return count;
}

// Parts of `text` between separators, empty parts dropped.
std::vector<std::string_view> SplitDroppingEmpty(std::string_view text, char separator) {
    // The parts are views into `text` and are valid only as long as its characters are. "a;;b"
    // gives "a" and "b".
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t stop = text.find(separator, start);
        if (stop == std::string_view::npos) stop = text.size();
        if (stop > start) parts.push_back(text.substr(start, stop - start));
        start = stop + 1;
    }
    return parts;
}

std::string_view Trim(std::string_view text) {
    constexpr std::string_view space = " \t\r\n\v\f";
    const std::size_t first = text.find_first_not_of(space);
    // Returning here for blank text guarantees that the backward search below finds a character.
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

// Digits with at most one "." become a float when a "." is there, else a 32-bit integer;
// anything else, or a number out of range, stays text. from_chars reads "." whatever the
// device's locale says.
AnalyticsValue ParseValue(std::string_view text) {
    // Signs and exponents are not accepted, so "-5" and "1e3" stay text.
    const bool digitsAndDots = !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || c == '.';
    });
    const auto dots = std::count(text.begin(), text.end(), '.');
    if (digitsAndDots && dots == 1) {
        float value = 0;
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        // A lone "." passes the digit test but fails to parse, and so falls through to the text
        // result.
        if (ec == std::errc() && end == text.data() + text.size()) return value;
    } else if (digitsAndDots && dots == 0) {
        std::int32_t value = 0;
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        // "5000000000" does not fit in 32 bits, so from_chars reports an error and the value stays
        // text.
        if (ec == std::errc() && end == text.data() + text.size()) return value;
    }
    return std::string(text);
}

// The arguments go to each callback as they are, not forwarded, so the first cannot move them away
// from the next. It also means that a screen-name hook's edit is seen by the later hooks and by
// the caller. A callback removed during the loop is still called in this round, since the snapshot
// holds it.
template <class Callback, class... Args>
void CallEachGuarded(const std::vector<Callback>& callbacks, std::string_view context, Args&&... args) {
    // A copy, so that a callback may subscribe or unsubscribe while being called.
    const std::vector<Callback> snapshot = callbacks;
    for (const Callback& callback : snapshot) {
        try {
            callback(args...);
        } catch (const std::exception& e) {
            KormoDebugExtensions::Exception(KormoDebug::Analytics, context, e);
        } catch (...) {
            KormoDebugExtensions::Exception(KormoDebug::Analytics, context,
                                            std::runtime_error("unknown exception"));
        }
    }
}

// An empty delegate is refused because the call loop does not test for one; an equal one is
// ignored, so a sink gets each event once.
template <class Callback>
void AddOnce(std::vector<Callback>& callbacks, Callback callback) {
    if (!callback || std::find(callbacks.begin(), callbacks.end(), callback) != callbacks.end()) return;
    callbacks.push_back(std::move(callback));
}

}  // namespace

// The sinks compare event names with the LogScreen text, so an event logged under that text as a
// plain name is handled as a scene change too.
std::string_view ToString(AnalyticsEvents event) {
    switch (event) {
        case AnalyticsEvents::StartApplication:
            return "StartApplication";
        case AnalyticsEvents::CloseApplication:
            return "CloseApplication";
        case AnalyticsEvents::LogScreen:
            return "LogScreen";
        case AnalyticsEvents::Promo:
            return "Promo";
        case AnalyticsEvents::VersionApplication:
            return "VersionApplication";
        case AnalyticsEvents::Custom:
            return "Custom";
        case AnalyticsEvents::LevelComplete:
            return "LevelComplete";
        case AnalyticsEvents::DownloadFromServer:
            return "DownloadFromServer";
        case AnalyticsEvents::Notification:
            return "Notification";
    }
    // A value outside the enumeration has no name; Log refuses the empty name.
    return {};
}

std::string ToString(const AnalyticsValue& value) {
    return std::visit(
        [](const auto& v) -> std::string {
            if constexpr (std::is_same_v<std::decay_t<decltype(v)>, std::string>)
                return v;
            else
                return NumberText(v);
        },
        value);
}

// Going through Set keeps the keys unique even when the list repeats one.
AnalyticsFields::AnalyticsFields(std::initializer_list<Entry> entries) {
    for (const Entry& entry : entries) Set(entry.first, entry.second);
}

void AnalyticsFields::Set(std::string key, AnalyticsValue value) {
    for (Entry& entry : entries_) {
        if (entry.first == key) {
            entry.second = std::move(value);
            return;
        }
    }
    entries_.emplace_back(std::move(key), std::move(value));
}

// The pointer refers into the vector, so adding another key can leave it dangling.
const AnalyticsValue* AnalyticsFields::Find(std::string_view key) const {
    for (const Entry& entry : entries_)
        if (entry.first == key) return &entry.second;
    return nullptr;
}

// The flag has to be cleared together with the scene subscription: if it stayed true, Init would
// return early and scene changes would no longer be logged.
Engine::ModuleDef AnalyticsManager::Module() {
    return {.name = "analytics.manager", .reset = [] {
                logEvent.clear();
                screenViewLog.clear();
                game_mode = 0;
                // The scene manager's reset has dropped the subscription.
                followsScenes = false;
            }};
}

void AnalyticsManager::Init() {
    if (followsScenes) return;
    followsScenes = true;
    Engine::SceneManager::activeSceneChanged.Add(&AnalyticsManager::OnActiveSceneChanged);
}

// Init runs here so that a sink receives scene changes even if nothing has been logged yet.
EventAccess<AnalyticsManager::LogEventCallback> AnalyticsManager::OnLogEvent() {
    Init();
    return {[](LogEventCallback c) { AddOnce(logEvent, std::move(c)); },
            [](const LogEventCallback& c) { std::erase(logEvent, c); }};
}

EventAccess<AnalyticsManager::ScreenViewCallback> AnalyticsManager::OnScreenViewLog() {
    Init();
    return {[](ScreenViewCallback c) { AddOnce(screenViewLog, std::move(c)); },
            [](const ScreenViewCallback& c) { std::erase(screenViewLog, c); }};
}

void AnalyticsManager::Log(std::string_view event_name, const AnalyticsFields& fields) {
    Init();
    // The limit counts characters, not bytes: 40 Cyrillic letters take 80 bytes and pass, while 41
    // Latin letters are refused.
    if (event_name.empty() || CharacterCount(event_name) > static_cast<std::size_t>(event_name_limit)) {
        KormoDebugExtensions::Error(KormoDebug::Analytics, "Invalid parameter name: Param names can be 1.." +
                                                               std::to_string(event_name_limit) +
                                                               " characters long!");
        return;
    }
    // Comes after the name check, so an invalid name is reported on desktop too.
    if (!Engine::Platform::IsMobile()) return;
    const std::string name(event_name);
    CallEachGuarded(logEvent, "Log Event", name, fields);
}

void AnalyticsManager::Log(std::string_view event_name, std::string_view value) {
    AnalyticsFields fields;
    if (!value.empty()) fields.Set(std::string(default_field_name), std::string(value));
    Log(event_name, fields);
}

void AnalyticsManager::Log(AnalyticsEvents event_name, std::string_view value) {
    Log(ToString(event_name), value);
}

// The field is set even when the value is an empty text, unlike in the overload that takes only a
// value.
void AnalyticsManager::Log(std::string_view event_name, std::string_view field_name, AnalyticsValue value) {
    AnalyticsFields fields;
    fields.Set(std::string(field_name), std::move(value));
    Log(event_name, fields);
}

void AnalyticsManager::Log(AnalyticsEvents event_name, std::string_view field_name, AnalyticsValue value) {
    Log(ToString(event_name), field_name, std::move(value));
}

void AnalyticsManager::LogEvent(std::string_view event_name, std::string_view message) {
    Log(event_name, message.empty() ? AnalyticsFields() : ParseMessage(message));
}

void AnalyticsManager::LogEvent(AnalyticsEvents event_name, std::string_view message) {
    LogEvent(ToString(event_name), message);
}

void AnalyticsManager::LogStartApplication() {
    Log(ToString(AnalyticsEvents::StartApplication), AnalyticsFields());
}

// Separators inside a key or value are written unchanged, so ParseMessage restores such fields
// differently. Types can change as well: a float 5 is written as "5" and read back as an integer.
std::string AnalyticsManager::ConvertFieldsToString(const AnalyticsFields& fields) {
    std::string text;
    for (const auto& [key, value] : fields) {
        if (!text.empty()) text += field_separator;
        text += key;
        text += value_separator;
        text += ToString(value);
    }
    return text;
}

AnalyticsFields AnalyticsManager::ParseMessage(std::string_view message) {
    const std::vector<std::string_view> parts = SplitDroppingEmpty(message, field_separator);
    AnalyticsFields fields;
    fields.reserve(parts.size());
    for (std::string_view part : parts) {
        // Empty pieces are dropped, so "level:" has one piece and becomes the message "level", and
        // ":" adds nothing. Pieces after the second are ignored: "a:b:c" gives key "a" with value
        // "b".
        const std::vector<std::string_view> pieces = SplitDroppingEmpty(part, value_separator);
        if (pieces.size() == 1)
            fields.Set(std::string(default_field_name), std::string(pieces[0]));
        else if (pieces.size() > 1)
            fields.Set(std::string(pieces[0]), ParseValue(Trim(pieces[1])));
    }
    return fields;
}

void AnalyticsManager::OnActiveSceneChanged(Engine::Scene /*previous*/, Engine::Scene next) {
    std::string name = next.name();
    if (name == "None") return;
    // Added before the hooks run, so with game_mode 2 they receive "Level_2" for the scene
    // "Level".
    if (game_mode > 0) name += "_" + std::to_string(game_mode);
    CallEachGuarded(screenViewLog, "OnScreenViewLog", name, next);
    // Without this return, a name emptied by a hook would still be logged, as a LogScreen without
    // fields.
    if (name.empty()) return;
    Log(ToString(AnalyticsEvents::LogScreen), name);
}

}  // namespace Kormo
