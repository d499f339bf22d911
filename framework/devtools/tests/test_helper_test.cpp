// The test overlay: its rectangles on landscape and portrait screens, the errors it collects
// (and the bound on them), the once-a-second refresh, the errors view that takes the game's
// input away and gives it back, the copy button, the time-scale slider and the main button.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/platform/platform.h"
#include "engine/testing/harness.h"
#include "engine/ui/event_system.h"
#include "engine/ui/immediate_gui.h"
#include "framework/ads/ads_interop.h"
#include "framework/core/service_container.h"
#include "framework/devtools/test_helper.h"
#include "framework/utility/pause_manager.h"

namespace {

using Engine::Rect;
using Engine::Vector2;
using Kormo::TestHelper;

// The tests drive one overlay by hand and then read its fields. The fixture sets a 1280 x 720
// screen and creates an event system, Make adds the overlay, and simulated pointer events and
// stepped frames move it along. Messages reach it through Engine::Log, ad events through
// AdsInterop. Apart from the rectangle test, which builds its own overlays, each test must call
// Make before it touches helper or taps a button.
void ExpectRect(Rect got, Rect expected, const std::string& what) {
    // Values such as 12.8 have no exact float form, so a thousandth of a pixel is allowed. The
    // text in what tells the rows of a table apart when one fails.
    EXPECT_NEAR(got.x, expected.x, 1e-3f) << what << ": x";
    EXPECT_NEAR(got.y, expected.y, 1e-3f) << what << ": y";
    EXPECT_NEAR(got.width, expected.width, 1e-3f) << what << ": width";
    EXPECT_NEAR(got.height, expected.height, 1e-3f) << what << ": height";
}

// Googletest builds a fresh fixture for each test, so the harness and both pointers start anew.
// helper is null until Make runs and dangles once a test destroys the overlay.
class Overlay : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Platform::SetScreenSize(1280, 720);
        dispatcher = Engine::GameObject::Create("EventSystem")->AddComponent<Engine::EventSystem>();
    }
    // The slider test installs a handler that holds a reference to a local vector. That vector is
    // gone by now, so the handler has to be removed before anything else can call it.
    void TearDown() override {
        Kormo::Utility::AudioCoreBridge::SetTimeScaleHandler(nullptr);
        Engine::Platform::Reset();
    }
    // The single frame lets the overlay run once, so a test can read its figures straight after
    // this call.
    TestHelper* Make() {
        helper = Kormo::ServiceContainer::AddComponent<TestHelper>();
        harness.StepFrames(1);
        return helper;
    }
    // A tap at a point of the overlay (origin top-left, as it draws).
    void TapOverlay(Vector2 p) {
        // Pointer positions count up from the bottom edge, overlay positions down from the top. On
        // a screen 720 high, overlay y 10 becomes 720 - 1 - 10 = 709.
        const Vector2 screen{p.x, static_cast<float>(Engine::Platform::ScreenHeight()) - 1 - p.y};
        Engine::Input::SimulatePointerDown(screen);
        // Press and release fall in separate frames, so the overlay gets a frame with the pointer
        // held before the one in which it is let go.
        harness.StepFrames(1);
        Engine::Input::SimulatePointerUp(screen);
        harness.StepFrames(1);
    }
    // Worked out from the main button: the errors button sits 3 pixels below it, has the same
    // height, and is centred on its right edge. At 1280 x 720 that gives x = 12.8 + 83.2 = 96 and
    // y = 360 + 43.2 + 3 + 21.6 = 427.8.
    Vector2 ErrorsButtonCentre() const {
        const Rect b = helper->mainBtnRect;
        return {b.x + b.width, b.y + b.height + 3 + b.height / 2};
    }

    // Frames of 1/64 s, a step a float holds exactly, so the frame rate reads 64.
    Engine::Testing::Harness harness{1.0 / 64};
    Engine::EventSystem* dispatcher = nullptr;
    TestHelper* helper = nullptr;
};

TEST_F(Overlay, RectanglesFollowTheScreensShape) {
    // The main button starts at 1% of the width and half the height, and keeps its size in both
    // shapes. The information takes half the screen each way, and portrait halves the characters
    // per line from 110 to 55.
    struct Case {
        const char* what;
        int w, h;
        int maxLogLineCount;
        Rect mainButton, info;
    } cases[] = {
        {"landscape 1280 x 720", 1280, 720, 110, {12.8f, 360, 83.2f, 43.2f}, {5, 0, 640, 360}},
        {"portrait 720 x 1280", 720, 1280, 55, {7.2f, 640, 83.2f, 43.2f}, {5, 0, 360, 640}},
    };
    for (const Case& c : cases) {
        // The size has to be set before the overlay is added, because its rectangles are read at
        // once, with no frame in between.
        Engine::Platform::SetScreenSize(c.w, c.h);
        TestHelper* h = Kormo::ServiceContainer::AddComponent<TestHelper>();
        EXPECT_EQ(h->maxLogLineCount, c.maxLogLineCount) << c.what;
        ExpectRect(h->mainBtnRect, c.mainButton, std::string(c.what) + ", main button");
        ExpectRect(h->systemInfoRect, c.info, std::string(c.what) + ", information");
        // Removed at once rather than at the end of a frame, so the next row starts without this
        // overlay.
        Engine::Object::DestroyImmediate(h);
    }
}

TEST_F(Overlay, CollectsErrorsAndIgnoresWarnings) {
    Make();
    Engine::Log::Warning("only a warning");
    Engine::Log::Info("a plain line");
    EXPECT_EQ(helper->errorsCount, 0);
    EXPECT_EQ(helper->errorsList, "");
    Engine::Log::Error("Boom");
    EXPECT_EQ(helper->errorsCount, 1);
    // An entry is "-- ", the message and an empty line; the tests below rely on this form.
    EXPECT_EQ(helper->errorsList, "-- Boom\n\n");

    std::string trace = "Exploded";
    // Each frame is preceded by two line breaks, which puts an empty line before it. Ten frames
    // are far more than the three that are kept.
    for (int i = 1; i <= 10; ++i) trace += "\n\nat frame " + std::to_string(i);
    Engine::Log::Exception(trace);
    EXPECT_EQ(helper->errorsCount, 2);
    EXPECT_EQ(helper->errorsList, "-- Boom\n\n-- Exploded\n > at frame 1\n > at frame 2\n > at frame 3\n\n")
        << "only the first three lines of the trace, empty lines dropped";
    // Counts the rows that wrapping adds beyond the first. Both entries so far fit in 110
    // characters; the 230 below fill two rows and leave 10 for a third, which adds two.
    EXPECT_EQ(helper->additionalLine, 0);
    Engine::Log::Error(std::string(230, 'x'));
    EXPECT_EQ(helper->additionalLine, 2) << "230 characters at 110 a line wrap twice";
}

TEST_F(Overlay, KeepsOnlyTheNewestErrors) {
    Make();
    const std::string filler(100, 'e');
    // An entry takes 108 to 111 characters, so 3000 of them come to about 330,000, several times
    // what is kept.
    for (int i = 0; i < 3000; ++i) Engine::Log::Error(filler + " #" + std::to_string(i));
    EXPECT_EQ(helper->errorsCount, 3000) << "every error counts";
    EXPECT_LE(helper->errorsList.size(), TestHelper::kMaxErrorsText);
    // The slack of 200 is more than one entry, so dropping whole entries from the front still
    // passes.
    EXPECT_GT(helper->errorsList.size(), TestHelper::kMaxErrorsText - 200) << "about 64 KB kept";
    // Searching backwards from position 0 can match only at the very start of the text.
    EXPECT_EQ(helper->errorsList.rfind("-- ", 0), 0u) << "the kept text starts with a whole entry";
    EXPECT_NE(helper->errorsList.find(" #2999\n"), std::string::npos) << "the newest is kept";
    // The number is pinned by "#" in front and the line break behind, so an entry such as #2990
    // does not pass for #0.
    EXPECT_EQ(helper->errorsList.find(" #0\n"), std::string::npos) << "the oldest is dropped";
}

TEST_F(Overlay, CountsFullscreenAdvertisementsShown) {
    Make();
    using Kormo::ADS::Core::AdsInterop;
    // Shown, hidden, shown: only the calls with true count, which makes two.
    AdsInterop::isFullscreenAdVisible(true);
    AdsInterop::isFullscreenAdVisible(false);
    AdsInterop::isFullscreenAdVisible(true);
    EXPECT_EQ(helper->interShownCount, 2);
    Engine::Object::DestroyImmediate(helper);
    AdsInterop::isFullscreenAdVisible(true);  // must not reach the destroyed overlay
    AdsInterop::isFullscreenAdVisible(false);
}

TEST_F(Overlay, RefreshesTheFiguresOnceASecond) {
    Make();
    EXPECT_EQ(helper->lastFPS, 64);
    EXPECT_NE(helper->totalSystemInfo.find("Scene: <b>"), std::string::npos) << helper->totalSystemInfo;
    // No colour tag stands between the time and the rate here, unlike the orange 16 and the red 8
    // further down.
    EXPECT_NE(helper->totalSystemInfo.find("\nInter count 0\nTime: 00:00 FPS: 64"), std::string::npos)
        << "64 frames a second is not marked: " << helper->totalSystemInfo;
    for (int i = 0; i < 8; ++i) harness.StepFrame(0.0625);  // 16 frames a second for half a second
    EXPECT_EQ(helper->lastFPS, 64) << "not refreshed within the second";
    // With the half second above, these ten frames bring the total to 1.125 s, past the point
    // where the figures are renewed.
    for (int i = 0; i < 10; ++i) harness.StepFrame(0.0625);
    EXPECT_EQ(helper->lastFPS, 16) << "refreshed once the second passed";
    EXPECT_NE(helper->totalSystemInfo.find("Time: 00:01<color=orange> FPS: 16</color>"), std::string::npos)
        << helper->totalSystemInfo;
    // Ten frames of 1/8 s last 1.25 s, so at least one refresh falls among them.
    for (int i = 0; i < 10; ++i) harness.StepFrame(0.125);
    EXPECT_NE(helper->totalSystemInfo.find("<color=red> FPS: 8</color>"), std::string::npos)
        << helper->totalSystemInfo;
    helper->open = false;
    // A copy, so that the comparison below is with the text as it was before the two seconds ran.
    const std::string kept = helper->totalSystemInfo;
    harness.StepSeconds(2);
    EXPECT_EQ(helper->totalSystemInfo, kept) << "closed, the text is not rebuilt";
    EXPECT_EQ(helper->lastFPS, 64) << "but the frame rate is";
}

TEST_F(Overlay, SliderSetsTheTimeScaleInHalfSteps) {
    Make();
    std::vector<bool> audio;
    Kormo::Utility::AudioCoreBridge::SetTimeScaleHandler([&](bool on) { audio.push_back(on); });
    // The value is held between 0 and 6, rounded down to a whole step and halved: 2.5 becomes 2
    // and gives 1, 5.99 becomes 5 and gives 2.5, 9 is held at 6 and gives 3, and -2 gives 0.
    const struct {
        float value, scale;
    } cases[] = {{0, 0}, {0.9f, 0}, {1, 0.5f}, {2.5f, 1}, {5.99f, 2.5f}, {6, 3}, {9, 3}, {-2, 0}};
    for (const auto& c : cases) {
        helper->OnScaleSlider(c.value);
        EXPECT_FLOAT_EQ(Engine::Time::timeScale(), c.scale) << "slider value " << c.value;
    }
    // Eight slider calls lead to a single call of the handler, so it is not repeated for each new
    // scale.
    EXPECT_EQ(audio, (std::vector<bool>{true}))
        << "the audio groups follow the time scale from the first change on";

    // Pressed near its right end, the drawn slider gives the largest scale.
    Engine::Time::SetTimeScale(1);
    const Rect b = helper->mainBtnRect;
    // The slider begins 1.1 button widths from the button's left edge and is 3 widths long. This
    // tap lands 3 pixels inside its right end, at x = 12.8 + 91.52 + 249.6 - 3 = 350.92.
    TapOverlay({b.x + 1.1f * b.width + 3 * b.width - 3, b.y + b.height / 2});
    EXPECT_FLOAT_EQ(Engine::Time::timeScale(), 3);
    TapOverlay({b.x + 1.1f * b.width + 3, b.y + b.height / 2});
    EXPECT_FLOAT_EQ(Engine::Time::timeScale(), 0);
    // The last tap stopped time, and the scale is static, so it is set back to 1 here.
    Engine::Time::SetTimeScale(1);
}

TEST_F(Overlay, ErrorViewTakesTheGamesInputAndGivesItBack) {
    Make();
    Engine::Log::Error("First");
    Engine::Log::Error("Second");
    harness.StepFrames(1);
    TapOverlay(ErrorsButtonCentre());
    ASSERT_TRUE(helper->openErrorsLog) << "the errors button opens the view";
    harness.StepFrames(1);  // the view is on screen from the next frame
    // Only the game's dispatcher is off. The overlay takes its own input without it, which is why
    // the tap that closes the view still works.
    EXPECT_FALSE(dispatcher->enabled()) << "the game gets no input while it is open";
    EXPECT_EQ(helper->eventSystem.Get(), dispatcher);
    EXPECT_EQ(helper->errorContent, helper->errorsList);
    EXPECT_GT(helper->errorContentRect.height, 0);
    EXPECT_FLOAT_EQ(helper->errorContentRect.width, 0.95f * 1280);
    TapOverlay({100, 10});
    EXPECT_FALSE(helper->openErrorsLog) << "a tap on the text closes the view";
    EXPECT_TRUE(dispatcher->enabled()) << "closing the view restores input to the game";
    EXPECT_EQ(helper->errorContent, "");
    // The overlay holds the dispatcher only while the view is open; letting go of it marks that
    // nothing is left to restore.
    EXPECT_FALSE(helper->eventSystem);
    harness.StepFrames(1);  // the buttons are back from the next frame

    TapOverlay(ErrorsButtonCentre());
    ASSERT_TRUE(helper->openErrorsLog);
    // Destroy takes effect in the course of the next frame, hence the step before the check.
    // helper must not be used after it.
    Engine::Object::Destroy(helper);
    harness.StepFrames(1);
    EXPECT_TRUE(dispatcher->enabled()) << "switching the overlay off with the view open gives input back";
}

TEST_F(Overlay, CopyButtonPutsTheErrorsOnTheClipboard) {
    Make();
    Engine::Log::Error("Copied");
    harness.StepFrames(1);
    Vector2 copy = ErrorsButtonCentre();
    // The copy button is one row further down: 427.8 + 43.2 + 3 = 474.
    copy.y += helper->mainBtnRect.height + 3;
    TapOverlay(copy);
    EXPECT_EQ(Engine::Platform::ClipboardText(), "-- Copied\n\n");
}

TEST_F(Overlay, MainButtonHidesAndDrags) {
    Make();
    const Rect b = helper->mainBtnRect;
    TapOverlay(b.center());
    EXPECT_FALSE(helper->open) << "the main button toggles the information";
    TapOverlay(b.center());
    EXPECT_TRUE(helper->open);
    // Held and moved 100 right and 50 down, the button follows with the same grip.
    const float h = 720;
    // The grip is 5 pixels off centre on purpose. A button that jumped to centre itself on the
    // pointer would end up 105 to the right instead of 100.
    const Vector2 grip{b.center().x + 5, b.center().y};
    Engine::Input::SimulatePointerDown({grip.x, h - grip.y});
    harness.StepFrames(1);
    // Screen y grows upwards, so moving down by 50 is a subtraction.
    Engine::Input::SimulatePointerMove({grip.x + 100, h - grip.y - 50});
    harness.StepFrames(1);
    Engine::Input::SimulatePointerUp({grip.x + 100, h - grip.y - 50});
    harness.StepFrames(1);
    EXPECT_NEAR(helper->mainBtnRect.center().x, b.center().x + 100, 1e-3f);
    EXPECT_NEAR(helper->mainBtnRect.center().y, b.center().y + 50, 1e-3f);
    // The release has to end the drag, or the button would go on following the pointer.
    EXPECT_FALSE(helper->drag);
}

}  // namespace
