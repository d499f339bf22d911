// Input scripts: parsing and its errors, playing taps on objects by name, drags over time.
#include "engine/ui/input_script.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/ui/tests/ui_test_scene.h"

namespace Engine::UiTest {
namespace {

using InputScriptPlay = UiScene;

// The wait takes frames 1 and 2, the press falls in frame 3 and the release in frame 4. That is
// why the click is absent after three frames and present after the fourth, when the player has
// also stopped.
TEST_F(InputScriptPlay, TapOnObjectByNameClicksItsButton) {
    auto clicks = CountClicks(PlaceButton("PlayButton", {300, 200, 200, 100}));
    auto path = Engine::Testing::TempDir() / "ui_input_script_tap.json";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before Load reads it.
    std::ofstream(path)
        << R"({"steps": [{"type": "wait", "frames": 2}, {"type": "tap", "object": "PlayButton"}]})";
    std::optional<InputScript> script = InputScript::Load(path.string());
    std::filesystem::remove(path);
    ASSERT_TRUE(script) << harness.LogText();
    InputScriptPlayer::Play(*script);
    harness.StepFrames(3);
    EXPECT_EQ(*clicks, 0) << "two frames of waiting, then the press";
    harness.StepFrames(1);
    EXPECT_EQ(*clicks, 1) << "the tap should click the button named in the script";
    EXPECT_FALSE(InputScriptPlayer::isPlaying());
    EXPECT_EQ(InputScriptPlayer::failedSteps(), 0);
}

// No frame is stepped here between the tap and the count, so the harness tap has to run the frames
// for press and release itself before it returns.
TEST_F(InputScriptPlay, HarnessTapsAnObjectByNameAndReportsAMissingOne) {
    auto clicks = CountClicks(PlaceButton("OkButton", {300, 200, 200, 100}));
    EXPECT_TRUE(harness.Tap("OkButton"));
    EXPECT_EQ(*clicks, 1) << "the harness tap should click the button once";
    EXPECT_FALSE(harness.Tap("NoSuchButton")) << "a tap on a missing object reports failure";
    EXPECT_EQ(*clicks, 1);
}

TEST_F(InputScriptPlay, MissingObjectIsLoggedAndSkipped) {
    auto clicks = CountClicks(PlaceButton("Button", {0, 0, 100, 100}));
    std::string error;
    // The steps may also come as a bare array, without the object and its "steps" key.
    auto script = InputScript::Parse(
        R"([{"type":"tap","object":"Nobody"}, {"type":"tap","world":[0,0]}, {"type":"tap","screen":[50,50]}])",
        error);
    ASSERT_TRUE(script) << error;
    InputScriptPlayer::Play(*script);
    // The last tap needs two frames, for press and release, so the two failed steps may use up no
    // more than the other two.
    harness.StepFrames(4);
    EXPECT_EQ(InputScriptPlayer::failedSteps(), 2)
        << "an unknown object and a world tap without a camera fail";
    EXPECT_TRUE(harness.LogContains(LogLevel::Error, "no active object named 'Nobody'")) << harness.LogText();
    EXPECT_EQ(*clicks, 1) << "the steps after a failed one still play";
}

// The path goes 200 px right and then 200 px up, spread over six frames. Ten frames leave room for
// the press, the moves and the release.
TEST_F(InputScriptPlay, DragMovesOverItsDuration) {
    auto* r = PlaceImage("Piece", {0, 0, 100, 100})->AddComponent<Recorder>();
    std::string error;
    auto script = InputScript::Parse(
        R"({"steps":[{"type":"drag","points":[[50,50],[250,50],[250,250]],"seconds":0.1}]})", error);
    ASSERT_TRUE(script) << error;
    InputScriptPlayer::Play(*script);
    harness.StepFrames(10);
    ASSERT_FALSE(r->dragPositions.empty()) << harness.LogText();
    EXPECT_EQ(r->events.front(), "down");
    EXPECT_EQ(r->events.back(), "end");
    EXPECT_EQ(r->dragPositions.back(), (Vector2{250, 250})) << "the drag ends at its last point";
    // One move fewer than the six is accepted, so the test does not depend on how the first or
    // last frame is rounded.
    EXPECT_GE(r->dragPositions.size(), 5u) << "0.1 s at 60 frames a second is six moves";
}

TEST_F(InputScriptPlay, KeyAndSecondsWait) {
    std::string error;
    auto script =
        InputScript::Parse(R"([{"type":"wait","seconds":0.5},{"type":"key","key":"Escape"}])", error);
    ASSERT_TRUE(script) << error;
    InputScriptPlayer::Play(*script);
    int pressedAt = -1;
    // The key is polled after each single frame, so the loop index is the frame of the press: 0.5
    // s is 30 frames, and the key goes down in the 31st. If it never does, the loop gives up after
    // 60 frames and pressedAt stays -1.
    for (int frame = 1; frame <= 60 && pressedAt < 0; ++frame) {
        harness.StepFrames(1);
        if (Input::GetKeyDown(KeyCode::Escape)) pressedAt = frame;
    }
    EXPECT_EQ(pressedAt, 31) << "half a second of 1/60 s frames passes before the key";
}

struct BadScript {
    const char* json;
    // Only a part of the message, looked for anywhere in it, so the rest of the wording may change
    // freely. It also serves as the readable name of the case.
    const char* expectedError;
};

// Readable test names in ctest's list.
void PrintTo(const BadScript& c, std::ostream* os) {
    *os << c.expectedError;
}

// Parsing needs no canvas or event system, so this fixture does without the UI scene.
class InputScriptErrors : public ::testing::TestWithParam<BadScript> {};

// A failed parse has to do both: return an empty result and fill in the error text.
TEST_P(InputScriptErrors, SayWhatIsWrong) {
    std::string error;
    EXPECT_FALSE(InputScript::Parse(GetParam().json, error));
    EXPECT_NE(error.find(GetParam().expectedError), std::string::npos) << "got: " << error;
}

// Steps are counted from 0, so the one-point drag after a valid wait is "step 1". The frame count
// 4294967297 is 2^32 + 1: cut to 32 bits it would become 1 and pass as a valid wait, so the range
// has to be checked before the number is narrowed.
INSTANTIATE_TEST_SUITE_P(
    InputScript, InputScriptErrors,
    ::testing::Values(BadScript{"{not json", "not valid JSON"},
                      BadScript{R"({"stops":[]})", "array of steps"},
                      BadScript{R"([{"type":"jump"}])", "step 0: unknown step type"},
                      BadScript{R"([{"type":"wait","frames":1},{"type":"drag","points":[[0,0]]}])", "step 1"},
                      BadScript{R"([{"type":"key","key":"Hyper"}])", "unknown key"},
                      BadScript{R"([{"type":"tap","screen":[1]}])", "[x, y]"},
                      BadScript{R"([{"type":"wait","frames":-3}])", "not negative"},
                      BadScript{R"([{"type":"wait","frames":4294967297}])", "up to 2147483647"},
                      BadScript{R"([{"type":"text","text":""}])", "a text step needs a non-empty"}));

}  // namespace
}  // namespace Engine::UiTest
