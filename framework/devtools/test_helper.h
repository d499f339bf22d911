// The test overlay: a small on-screen tool for testers, a component of the persistent
// service container while the developer menu's "Test Helper" toggle is on. Every frame it
// draws, in immediate mode over everything: a draggable button with the frame rate; when
// opened, the scene and its age, the number of full-screen advertisements shown, the play
// time, the frame rate and a slider for the game's time scale; and once errors have been
// logged, a button that opens them in a scroll view (the game gets no pointer input while
// it is open) and one that copies them to the clipboard.
//
// Rectangles are in screen pixels with the origin at the top-left, as the drawing has them.
// The collected errors keep only their newest 64 KB, so a long session cannot grow them
// without bound.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/scene.h"
#include "engine/ui/event_system.h"

namespace Kormo {

// The developer menu's scene component HiddenInformation nests this type; its registered
// name keeps that nesting.
class TestHelper : public Engine::Component {
    ENGINE_COMPONENT_NAMED(TestHelper, "HiddenInformation.TestHelper")
    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;

    // The most error text kept; older text is dropped a whole line at a time.
    static constexpr std::size_t kMaxErrorsText = 64 * 1024;

    // A copy of the platform's default style with the overlay's font size.
    struct Style {
        bool made = false;
        float fontSize = 0;
    };

    Engine::Rect mainBtnRect;
    Engine::Rect systemInfoRect;
    Engine::Rect errorContentRect;
    // The dispatcher switched off while the error view is open.
    Engine::Handle<Engine::EventSystem> eventSystem;
    Style btnStyle, labelStyle;
    int errorsCount = 0;
    int additionalLine = 0;
    int interShownCount = 0;
    int maxLogLineCount = 55;
    int lastFPS = 0;
    // Seconds of unscaled time.
    float nextUpdateTime = 0;
    bool open = true;
    bool openErrorsLog = false;
    bool drag = false;
    bool firstChange = false;
    std::string totalSystemInfo;
    std::string errorContent;
    std::string errorsList;
    Engine::Vector2 scrollPosition;
    Engine::Vector2 startTouch;

    // The engine's log lines: errors and exceptions are collected (their first line as the
    // text, the lines after it as the trace), warnings and plain lines ignored.
    void OnLogMessage(Engine::LogLevel level, std::string_view message);
    void OnFullscreenAdVisibility(bool visible);
    // The time-scale slider moved by the user to `value` (0 to 6).
    void OnScaleSlider(float value);
    // The errors button: opens the error view.
    void OpenErrorsLog(float lineHeight);
    // The invisible button over the error view: closes it.
    void CloseErrorsLog();
    // The copy button.
    void CopyErrors();
    // The information text as it is rebuilt once a second.
    std::string BuildSystemInfo() const;

private:
    void Draw();
    void AppendErrors(std::string_view text);
    void CountAdditionalLines();
    void OnActiveSceneChanged(Engine::Scene from, Engine::Scene to);

    std::uint64_t logToken_ = 0;
    std::uint64_t guiToken_ = 0;
    float sceneLoadTime_ = 0;
    bool sceneHooked_ = false;
    bool scrollPending_ = false;
    // Log lines may arrive from other threads: the collected errors and their counts are
    // guarded by this (and nothing is logged while it is held).
    std::recursive_mutex mutex_;
};

// Registers TestHelper.
void RegisterDevtoolsTypes();

}  // namespace Kormo
