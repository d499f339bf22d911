// The test overlay behind test_helper.h, drawn with Dear ImGui through the engine's
// immediate-mode module.
#include "framework/devtools/test_helper.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/time.h"
#include "engine/core/typeregistry.h"
#include "engine/input/input.h"
#include "engine/platform/platform.h"
#include "engine/ui/immediate_gui.h"
#include "framework/ads/ads_interop.h"
#include "framework/devtools/hidden_information.h"
#include "framework/utility/pause_manager.h"

namespace Kormo {
namespace {

// The font the immediate-mode module loads: the default one at 26 pixels.
constexpr float kGuiFontPixels = 26;

// A parsed colour is fully opaque: "#ff8000" gives 255, 128, 0. A string of another length or with
// unreadable digits returns the fallback, which RichLabel sets to the colour already in use.
ImU32 NamedColor(std::string_view name, ImU32 fallback) {
    if (name == "red") return IM_COL32(255, 0, 0, 255);
    if (name == "orange") return IM_COL32(255, 165, 0, 255);
    if (name == "green") return IM_COL32(0, 255, 0, 255);
    if (name == "yellow") return IM_COL32(255, 255, 0, 255);
    if (name == "white") return IM_COL32(255, 255, 255, 255);
    if (name == "black") return IM_COL32(0, 0, 0, 255);
    if (name.size() == 7 && name[0] == '#') {
        unsigned r = 0, g = 0, b = 0;
        if (std::sscanf(std::string(name).c_str(), "#%02x%02x%02x", &r, &g, &b) == 3)
            return IM_COL32(r, g, b, 255);
    }
    return fallback;
}

// A label with the rich-text tags the overlay writes (<b>, <color=...>), line by line from
// the rectangle's top-left corner, clipped to it.
void RichLabel(Engine::Rect r, std::string_view text) {
    ImDrawList* list = ImGui::GetWindowDrawList();
    ImFont* font = ImGui::GetFont();
    const float size = ImGui::GetFontSize();
    const ImU32 plain = ImGui::GetColorU32(ImGuiCol_Text);
    list->PushClipRect({r.x, r.y}, {r.x + r.width, r.y + r.height}, true);
    ImVec2 at{r.x, r.y};
    // The bottom entry is the window's own text colour and is never popped, so colors.back() stays
    // valid even when a text closes more tags than it opens.
    std::vector<ImU32> colors{plain};
    int bold = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '\n') {
            at = {r.x, at.y + size};
            ++i;
            continue;
        }
        if (text[i] == '<') {
            const std::size_t end = text.find('>', i);
            if (end != std::string_view::npos) {
                const std::string_view tag = text.substr(i + 1, end - i - 1);
                bool known = true;
                // An unknown colour name still pushes an entry, a repeat of the current colour, so
                // that its closing tag takes off that entry and not an outer one.
                if (tag == "b")
                    ++bold;
                else if (tag == "/b")
                    bold = std::max(0, bold - 1);
                else if (tag.starts_with("color="))
                    colors.push_back(NamedColor(tag.substr(6), colors.back()));
                else if (tag == "/color") {
                    if (colors.size() > 1) colors.pop_back();
                } else
                    known = false;
                if (known) {
                    i = end + 1;
                    continue;
                }
            }
        }
        // The search starts one past i, so a '<' that belongs to no known tag is drawn as plain
        // text. Each pass then consumes at least one character and the loop cannot stall.
        std::size_t stop = text.find_first_of("<\n", i + 1);
        if (stop == std::string_view::npos) stop = text.size();
        const char* b = text.data() + i;
        const char* e = text.data() + stop;
        list->AddText(font, size, at, colors.back(), b, e);
        // Bold is the same text once more, a pixel to the right.
        if (bold > 0) list->AddText(font, size, {at.x + 1, at.y}, colors.back(), b, e);
        at.x += font->CalcTextSizeA(size, 1e9f, 0, b, e).x;
        i = stop;
    }
    list->PopClipRect();
}

std::string FormatScale(float scale) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(scale));
    return buffer;
}

}  // namespace

void RegisterDevtoolsTypes() {
    Engine::TypeRegistry::Register<TestHelper>();
    RegisterHiddenInformationTypes();
}

// Fixes the layout from the current screen size: on 720 x 1280 the button is 83.2 by 43.2 pixels
// at (7.2, 640) and a log line is taken to hold 55 characters. The log and drawing callbacks hold
// a bare this, so OnDisable must run before the component goes away.
void TestHelper::OnEnable() {
    const float w = static_cast<float>(Engine::Platform::ScreenWidth());
    const float h = static_cast<float>(Engine::Platform::ScreenHeight());
    maxLogLineCount = w < h ? 55 : 110;
    mainBtnRect = {0.01f * w, 0.5f * h, 0.065f * std::max(w, h), 0.06f * std::min(w, h)};
    systemInfoRect = {5, 0, 0.5f * w, 0.5f * h};
    logToken_ = Engine::Log::Subscribe(
        [this](Engine::LogLevel level, std::string_view message) { OnLogMessage(level, message); });
    ADS::Core::AdsInterop::OnFullscreenAdVisibilityChanged() +=
        ADS::Core::AdsInterop::FlagChange(this, &TestHelper::OnFullscreenAdVisibility);
    // Only the first enabling starts the scene's age from now; later OnActiveSceneChanged moves
    // it.
    if (!sceneHooked_) {
        sceneLoadTime_ = Engine::Time::time();
        sceneHooked_ = true;
    }
    Engine::SceneManager::activeSceneChanged.Add({this, &TestHelper::OnActiveSceneChanged});
    guiToken_ = Engine::ImmediateGui::Add(this, [this] { Draw(); });
}

// The delegates are built again from the same object and method, since that pair identifies the
// one to take off. The collected errors and counts stay for the next OnEnable.
void TestHelper::OnDisable() {
    Engine::Log::Unsubscribe(logToken_);
    logToken_ = 0;
    ADS::Core::AdsInterop::OnFullscreenAdVisibilityChanged() -=
        ADS::Core::AdsInterop::FlagChange(this, &TestHelper::OnFullscreenAdVisibility);
    Engine::SceneManager::activeSceneChanged.Remove({this, &TestHelper::OnActiveSceneChanged});
    Engine::ImmediateGui::Remove(guiToken_);
    guiToken_ = 0;
    // Removed while the error view is open, the overlay must not leave the game without input.
    if (openErrorsLog) CloseErrorsLog();
}

void TestHelper::OnActiveSceneChanged(Engine::Scene, Engine::Scene) {
    sceneLoadTime_ = Engine::Time::time();
}

// Builds one entry: "-- " and the message, up to three non-empty trace lines each after " > ",
// then an empty line. The message is split before locking; the shared fields are touched only
// under the lock.
void TestHelper::OnLogMessage(Engine::LogLevel level, std::string_view message) {
    if (level != Engine::LogLevel::Error && level != Engine::LogLevel::Exception) return;
    // The engine's lines carry no separate stack trace: what follows the first line is it.
    const std::size_t firstEnd = message.find('\n');
    const std::string_view text = message.substr(0, firstEnd);
    const std::string_view trace =
        firstEnd == std::string_view::npos ? std::string_view{} : message.substr(firstEnd + 1);
    std::lock_guard lock(mutex_);
    ++errorsCount;
    std::string entry = "-- ";
    entry += text;
    entry += '\n';
    // The extra rows a long line takes when it wraps: 120 characters at 55 per row add 120 / 55 =
    // 2. OpenErrorsLog adds this sum to the number of line ends.
    additionalLine += static_cast<int>(text.size()) / maxLogLineCount;
    int taken = 0;
    std::size_t at = 0;
    // An empty trace passes once and ends, as at becomes 1 and exceeds the size 0. Empty lines do
    // not use up one of the three places.
    while (at <= trace.size() && taken < 3) {
        std::size_t end = trace.find('\n', at);
        if (end == std::string_view::npos) end = trace.size();
        std::string_view line = trace.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        at = end + 1;
        if (line.empty()) continue;
        additionalLine += static_cast<int>(line.size()) / maxLogLineCount;
        entry += " > ";
        entry += line;
        entry += '\n';
        ++taken;
    }
    entry += '\n';
    AppendErrors(entry);
}

// The caller must hold mutex_, as OnLogMessage does: this changes errorsList and, after a cut,
// additionalLine.
void TestHelper::AppendErrors(std::string_view text) {
    errorsList += text;
    if (errorsList.size() <= kMaxErrorsText) return;
    // Keeps the newest text from the start of a whole entry and counts its wrapped lines
    // again; an entry larger than the whole allowance keeps its newest bytes.
    const std::size_t over = errorsList.size() - kMaxErrorsText;
    // Starting at over - 1 lets the newline itself be the last byte dropped. With over at 100, a
    // match at 99 cuts exactly 100 bytes and a later match cuts more, so the cut is never too
    // small.
    const std::size_t entry = errorsList.find("\n-- ", over == 0 ? 0 : over - 1);
    // Without an entry start the cut may fall inside a UTF-8 character; the loop below skips
    // continuation bytes so that the kept text begins with a whole one.
    std::size_t cut = entry == std::string::npos ? over : entry + 1;
    while (cut < errorsList.size() && (static_cast<unsigned char>(errorsList[cut]) & 0xC0) == 0x80) ++cut;
    errorsList.erase(0, cut);
    CountAdditionalLines();
}

// Has to agree with what OnLogMessage adds for the same lines, so the three-character prefixes,
// which it does not count, are taken off first. The caller holds mutex_.
void TestHelper::CountAdditionalLines() {
    additionalLine = 0;
    std::size_t at = 0;
    while (at < errorsList.size()) {
        std::size_t end = errorsList.find('\n', at);
        if (end == std::string::npos) end = errorsList.size();
        std::string_view line(errorsList.data() + at, end - at);
        if (line.starts_with("-- "))
            line.remove_prefix(3);
        else if (line.starts_with(" > "))
            line.remove_prefix(3);
        additionalLine += static_cast<int>(line.size()) / maxLogLineCount;
        at = end + 1;
    }
}

void TestHelper::OnFullscreenAdVisibility(bool visible) {
    if (visible) ++interShownCount;
}

std::string TestHelper::BuildSystemInfo() const {
    const Engine::Scene scene = Engine::SceneManager::GetActiveScene();
    // The scene's age runs in scaled time and stands still at scale 0; the clock below uses
    // unscaled time and goes on. Its minutes are not folded into hours: 3725 seconds print as
    // 62:05.
    const int sceneSeconds = static_cast<int>(Engine::Time::time() - sceneLoadTime_);
    const int seconds = static_cast<int>(Engine::Time::unscaledTime());
    char clock[32];
    std::snprintf(clock, sizeof clock, "%02d:%02d", seconds / 60, seconds % 60);
    std::string info =
        "Scene: <b>" + std::string(scene.name()) + "</b> : " + std::to_string(sceneSeconds) + " sec";
    info += "\nInter count " + std::to_string(interShownCount);
    info += "\nTime: ";
    info += clock;
    if (lastFPS < 15)
        info += "<color=red>";
    else if (lastFPS < 50)
        info += "<color=orange>";
    info += " FPS: " + std::to_string(lastFPS);
    if (lastFPS < 50) info += "</color>";
    return info;
}

void TestHelper::LateUpdate() {
    const float h = static_cast<float>(Engine::Platform::ScreenHeight());
    const Engine::Vector3 p = Engine::Input::mousePosition();
    // The mouse position counts up from the bottom and the rectangles down from the top: on a
    // 1280-high screen 1000 becomes 280.
    const Engine::Vector2 pointer{p.x, h - p.y};
    if (Engine::Input::GetMouseButtonDown(0) && mainBtnRect.Contains(pointer)) {
        // Keeps the offset from pointer to centre so that the button does not jump. With the
        // centre at 100 and a press at 90 the offset is 10, and a pointer at 150 then puts the
        // centre at 160.
        startTouch = mainBtnRect.center() - pointer;
        drag = true;
    }
    if (Engine::Input::GetMouseButton(0) && drag) {
        const Engine::Vector2 centre = pointer + startTouch;
        mainBtnRect.x = centre.x - mainBtnRect.width / 2;
        mainBtnRect.y = centre.y - mainBtnRect.height / 2;
    }
    if (Engine::Input::GetMouseButtonUp(0)) drag = false;

    const float now = Engine::Time::unscaledTime();
    // Unscaled time keeps the refresh going while the game is paused. The rate comes from the
    // latest frame alone, not an average: 0.02 seconds gives 50, and a delta of 0 gives 0 instead
    // of a division by it.
    if (now > nextUpdateTime) {
        nextUpdateTime = now + 1;
        const float dt = Engine::Time::unscaledDeltaTime();
        lastFPS = dt > 0 ? static_cast<int>(1 / dt) : 0;
        if (open) totalSystemInfo = BuildSystemInfo();
    }
}

// Turns the slider's 0 to 6 into scales of 0 to 3 in steps of 0.5: 3.7 is floored to 3 and gives
// 1.5. Draw goes the other way, with twice the scale.
void TestHelper::OnScaleSlider(float value) {
    const float scale = std::floor(Engine::Mathf::Clamp(value, 0, 6)) * 0.5f;
    Engine::Time::SetTimeScale(scale);
    if (!firstChange) {
        firstChange = true;
        Utility::AudioCoreBridge::ChangeHandleTimeScaleForAudio(true);
    }
}

// Takes a snapshot: errors logged while the view is open join errorsList but not errorContent, so
// the shown text and its height stay in step.
void TestHelper::OpenErrorsLog(float lineHeight) {
    int extraLines = 0;
    {
        // Only copied under the lock: logging from inside it could wait on the log's own lock.
        std::lock_guard lock(mutex_);
        errorContent = errorsList;
        extraLines = additionalLine;
    }
    const float w = static_cast<float>(Engine::Platform::ScreenWidth());
    const auto lineEnds = std::count(errorContent.begin(), errorContent.end(), '\n');
    errorContentRect = {0, 0, 0.95f * w, lineHeight * static_cast<float>(lineEnds + extraLines)};
    // The full height lies past the furthest scroll position; ImGui limits it to the end, where
    // the newest errors are. Draw applies it once, so the user can scroll afterwards.
    scrollPosition.y = errorContentRect.height;
    scrollPending_ = true;
    if (Engine::EventSystem* current = Engine::EventSystem::current()) {
        current->SetEnabled(false);
        eventSystem = current;
    }
    openErrorsLog = true;
}

// Turns on the very dispatcher that OpenErrorsLog turned off, if it still exists. The collected
// errors stay, so the view can be opened again.
void TestHelper::CloseErrorsLog() {
    errorContent.clear();
    if (Engine::EventSystem* system = eventSystem.Get()) system->SetEnabled(true);
    eventSystem.Reset();
    openErrorsLog = false;
}

// Takes the live list, not the view's snapshot, and calls the platform only after the lock is
// released.
void TestHelper::CopyErrors() {
    std::string text;
    {
        std::lock_guard lock(mutex_);
        text = errorsList;
    }
    Engine::Platform::SetClipboardText(text);
}

void TestHelper::Draw() {
    const float w = static_cast<float>(Engine::Platform::ScreenWidth());
    const float h = static_cast<float>(Engine::Platform::ScreenHeight());
    // Done at the first draw, when OnEnable has set the button's size. A height of 43.2 gives
    // floor(21.6) = 21, a scale of about 0.81 against the 26-pixel font.
    if (!btnStyle.made) {
        btnStyle.made = labelStyle.made = true;
        btnStyle.fontSize = labelStyle.fontSize = std::floor(mainBtnRect.height / 2);
    }
    const float fontScale = btnStyle.fontSize / kGuiFontPixels;
    constexpr ImGuiWindowFlags kHost = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground |
                                       ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                                       ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav;
    // Both ways out of this method must pop these two variables, or ImGui's style stack goes out
    // of balance.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {0, 0});
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0);

    if (openErrorsLog) {
        ImGui::SetNextWindowPos({5, 0});
        ImGui::SetNextWindowSize({w - 15, h});
        ImGui::PushStyleColor(ImGuiCol_WindowBg, IM_COL32(0, 0, 0, 200));
        ImGui::Begin("TestHelper.Errors", nullptr,
                     ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                         ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_AlwaysVerticalScrollbar);
        ImGui::SetWindowFontScale(fontScale);
        if (scrollPending_) {
            ImGui::SetScrollY(scrollPosition.y);
            scrollPending_ = false;
        }
        const ImVec2 origin = ImGui::GetCursorScreenPos();
        // ImGui asserts that an invisible button has no zero side, hence the minimum of 1.
        const ImVec2 buttonSize{std::max(1.f, errorContentRect.width - 20),
                                std::max(1.f, errorContentRect.height)};
        const bool close = ImGui::InvisibleButton("close", buttonSize);
        // Lays the text over the button just placed. Text takes no clicks, so a click on the
        // content reaches the button.
        ImGui::SetCursorScreenPos(origin);
        ImGui::TextUnformatted(errorContent.c_str(), errorContent.c_str() + errorContent.size());
        scrollPosition.y = ImGui::GetScrollY();
        ImGui::End();
        ImGui::PopStyleColor();
        ImGui::PopStyleVar(2);
        // Waits until the text has been drawn and the styles popped, since closing clears the
        // text.
        if (close) CloseErrorsLog();
        return;
    }

    ImGui::SetNextWindowPos({0, 0});
    ImGui::SetNextWindowSize({w, h});
    ImGui::Begin("TestHelper", nullptr, kHost | ImGuiWindowFlags_NoBringToFrontOnFocus);
    ImGui::SetWindowFontScale(fontScale);
    const Engine::Rect b = mainBtnRect;
    ImGui::SetCursorScreenPos({b.x, b.y});
    // "###" keeps a button's identity while its label changes, so that a press held while the
    // frame rate or the error count is refreshed still counts.
    const std::string mainLabel = (open ? std::string("Hide") : std::to_string(lastFPS)) + "###main";
    if (ImGui::Button(mainLabel.c_str(), {b.width, b.height})) open = !open;

    if (open) {
        RichLabel(systemInfoRect, totalSystemInfo);
        const float sliderX = b.x + 1.1f * b.width;
        // Read again at each draw, so the slider follows a scale set elsewhere and settles on the
        // half steps.
        float value = 2 * Engine::Time::timeScale();
        ImGui::SetCursorScreenPos({sliderX, b.y});
        ImGui::SetNextItemWidth(3 * b.width);
        // A frame is as high as its text plus twice the padding, so this matches the button's
        // height: (43.2 - 21) / 2 = 11.1, and 21 + 22.2 = 43.2.
        ImGui::PushStyleVar(ImGuiStyleVar_FramePadding,
                            {4, std::max(0.f, (b.height - ImGui::GetFontSize()) / 2)});
        if (ImGui::SliderFloat("##scale", &value, 0, 6, "")) OnScaleSlider(value);
        ImGui::PopStyleVar();
        RichLabel({sliderX, b.y - b.height, 3 * b.width, b.height},
                  "<b>Scale x" + FormatScale(Engine::Time::timeScale()) + "</b>");
    }

    int errors = 0;
    {
        std::lock_guard lock(mutex_);
        errors = errorsCount;
    }
    if (errors > 0) {
        const float y = b.y + b.height + 3;
        ImGui::SetCursorScreenPos({b.x, y});
        const std::string label = "ERRORS: " + std::to_string(errors) + "###errors";
        if (ImGui::Button(label.c_str(), {2 * b.width, b.height})) OpenErrorsLog(ImGui::GetTextLineHeight());
        ImGui::SetCursorScreenPos({b.x, y + b.height + 3});
        if (ImGui::Button("Click to copy", {2 * b.width, b.height})) CopyErrors();
    }
    ImGui::End();
    ImGui::PopStyleVar(2);
}

}  // namespace Kormo
