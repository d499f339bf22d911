// The pilot game played by the program itself from an input script: the whole round trip from
// the boot through the main menu, the school room's board and a kid into the pilot's flight,
// its lesson and the flight played by pressing the arrows, the landing and back in the school
// room, with pictures of the lesson, the flight, the landing and the end.
//
// The script taps the pilot on the board by name; the test first finds the frame at which the
// flight game starts, so that the script's taps fall inside the pilot scene however long the
// school room takes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/tests/program_run.h"

namespace Professions::Testing {
namespace {

// The index of the marker wait in the script: the steps before it reach the pilot scene.
constexpr std::size_t kMarker = 17;

// The scenes a run of `frames` frames went through.
std::vector<std::string> ScenesAfter(int seed, int frames, const std::string& script) {
    const std::string log = TestPath("probe.log");
    std::remove(log.c_str());
    RunProgram(Arguments({.seed = seed, .frames = frames, .script = script, .log = log}));
    return ActiveScenes(ReadText(log));
}

bool InPilot(const std::vector<std::string>& scenes) {
    return !scenes.empty() && scenes.back() == "Pilot";
}

TEST(PilotScriptTest, TheWholeRoundTripFromTheBootThroughTheHubIntoTheFlightAndBack) {
    std::ifstream in(ScriptPath("hub_to_pilot_and_back.json"));
    nlohmann::json script = nlohmann::json::parse(in);
    ASSERT_GT(script["steps"].size(), kMarker);
    double before = 0;
    for (std::size_t i = 0; i < kMarker; ++i) {
        const auto& step = script["steps"][i];
        before += step["type"] == "wait" ? step["seconds"].get<double>() : 2 / kFramesPerSecond;
    }
    nlohmann::json prefix = script;
    prefix["steps"].erase(prefix["steps"].begin() + static_cast<long>(kMarker), prefix["steps"].end());
    const std::string probe = TestPath("pilot_probe.json");
    std::ofstream(probe) << prefix.dump();

    const int seed = 5;
    ASSERT_TRUE(InPilot(ScenesAfter(seed, FramesIn(before + 12), probe)))
        << "the board's pilot leads to the flight";

    // The first frame in the pilot scene: the first kid tap chooses, so it comes within the
    // last taps of the prefix or up to 12 s after them.
    int lo = FramesIn(before - 3), hi = FramesIn(before + 12);
    ASSERT_FALSE(InPilot(ScenesAfter(seed, lo, probe))) << "the pilot starts after the kid is chosen";
    while (hi - lo > 1) {
        const int mid = (lo + hi) / 2;
        (InPilot(ScenesAfter(seed, mid, probe)) ? hi : lo) = mid;
    }
    const double start = hi / kFramesPerSecond;
    script["steps"][kMarker]["seconds"] = std::max(start + 1 - before, 0.1);
    const std::string full = TestPath("hub_to_pilot.json");
    std::ofstream(full) << script.dump();

    const ProgramRun round{.seed = seed, .script = full};

    // The lesson: the finger on the bright up button, its slide done.
    const std::string lesson = TestPath("pilot_lesson.png");
    EXPECT_TRUE(Plays(round.At(FramesIn(start + 6.2), lesson)));
    const auto upButton = PixelOf(lesson, 1147, 261);
    EXPECT_TRUE(upButton[0] > 200 && upButton[2] < 100) << "the orange up button, got " << Rgb(upButton);

    // Mid-flight: the dial's green sector past its half.
    const std::string flight = TestPath("pilot_flight.png");
    EXPECT_TRUE(Plays(round.At(FramesIn(start + 33), flight)));
    const auto dial = PixelOf(flight, 120, 92);
    EXPECT_GT(dial[1], dial[0] + 40) << "the dial's green fill, got " << Rgb(dial);

    // The landing: the airport's grey runway is back under the plane.
    const std::string landing = TestPath("pilot_landing.png");
    EXPECT_TRUE(Plays(round.At(FramesIn(start + 59), landing)));
    const auto runway = PixelOf(landing, 900, 626);
    EXPECT_TRUE(runway[0] > 90 && runway[0] < 130 && std::abs(runway[0] - runway[2]) < 20)
        << "the grey runway, got " << Rgb(runway);

    // The end, back in the school room: its green board.
    ExpectRoundTrip("Pilot", round.At(FramesIn(start + 72)));
}

}  // namespace
}  // namespace Professions::Testing
