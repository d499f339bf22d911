// The command line and the headless boot of the whole program.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "app/application.h"
#include "app/tests/program_run.h"
#include "engine/audio/clip.h"

namespace {

using Professions::Testing::PixelOf;
using Professions::Testing::ReadText;
using Professions::Testing::Rms;
using Professions::Testing::RunProgram;
using Professions::Testing::ScriptPath;
using Professions::Testing::TestPath;

TEST(OptionsTest, ParsesEveryOptionAndRefusesBadValues) {
    std::string error;
    auto o = Professions::ParseOptions(
        {"--headless", "--frames", "10", "--fixed-dt", "0.02", "--scene", "MainMenu", "--log-file", "l.txt",
         "--platform", "android", "--data-dir", "d", "--seed", "42"},
        error);
    ASSERT_TRUE(o) << error;
    EXPECT_TRUE(o->headless);
    EXPECT_EQ(o->frames, 10);
    EXPECT_DOUBLE_EQ(o->fixedDt, 0.02);
    EXPECT_EQ(o->scene, "MainMenu");
    EXPECT_EQ(o->platform, "android");
    EXPECT_EQ(o->seed, 42u);

    const std::vector<std::vector<std::string>> bad = {
        {"--frames"},        {"--frames", "-1"},        {"--frames", "ten"},
        {"--fixed-dt", "0"}, {"--seed", "99999999999"}, {"--bogus"},
    };
    for (const auto& args : bad) {
        error.clear();
        EXPECT_FALSE(Professions::ParseOptions(args, error)) << args[0];
        EXPECT_FALSE(error.empty()) << "a bad option says what is wrong";
    }
}

TEST(HeadlessRunTest, BootsTheFirstSceneAndExitsZero) {
    std::string out;
    EXPECT_EQ(RunProgram("--headless --frames 10", &out), 0) << out;
}

TEST(HeadlessRunTest, LogFileHoldsTheStartUpHooksInOrderWithTheirTags) {
    const std::string log = TestPath("boot.log");
    std::string out;
    ASSERT_EQ(RunProgram("--headless --development --frames 10 --log-file " + log, &out), 0) << out;
    std::ifstream in(log);
    std::vector<std::string> hooks;
    std::string all;
    const std::string tag = "KORMO Game ► Start-up hook ";
    for (std::string line; std::getline(in, line);) {
        all += line + "\n";
        if (const auto at = line.find(tag); at != std::string::npos)
            hooks.push_back(line.substr(at + tag.size()));
    }
    // The framework's hooks first in each phase, then the application's own; the hooks
    // after the first scene follow those before it.
    const std::vector<std::string> expected = {"NextFrameCall.Init",
                                               "InAppUpdate.Init",
                                               "SplashMovie.Play",
                                               "SceneLoaderWindows",
                                               "AnalyticsEngineLog.Subscrbe",
                                               "ConfigService.Register",
                                               "AdsRevenue.StaticAwake",
                                               "SceneOffers",
                                               "RateMeModule.SetVoicePlayer",
                                               "PauseManager.StaticAwake",
                                               "SceneLoaderBase.StaticAwake",
                                               "InitLocalization.Init",
                                               "LocalizationBundlesStorage.Init",
                                               "BundlesManager.StaticAwake",
                                               "TweenInit.InitDefault",
                                               "AnalyticsCloudLog.Subscribe",
                                               "AdsManager.AwakeManager",
                                               "SmallBannerLifecycle.StaticAwake"};
    EXPECT_EQ(hooks, expected) << all;
}

// A scene started straight away, without the boot scene, finds its sounds as it loads: the
// clip storage goes in first, the run logs no error (it would end non-zero) and the sound is heard.
TEST(HeadlessRunTest, AStartStraightInASceneHasItsSoundsFromTheFirstFrame) {
    for (const std::string scene : {"RateMeScene", "TaxiDriverStartCutScene"}) {
        SCOPED_TRACE(scene);
        const std::string log = TestPath("direct-" + scene + ".log");
        const std::string wav = TestPath("direct-" + scene + ".wav");
        std::string out;
        ASSERT_EQ(RunProgram("--headless --development --scene " + scene + " --frames 240 --log-file " + log +
                                 " --audio-out " + wav,
                             &out),
                  0)
            << out;
        const std::string text = Professions::Testing::ReadText(log);
        EXPECT_EQ(text.find("early"), std::string::npos) << text;
        const auto storage = text.find("Start-up hook InitLocalization.Init");
        ASSERT_NE(storage, std::string::npos) << text;
        EXPECT_LT(storage, text.find("Active scene: " + scene)) << "the storage comes before the scene";
        auto clip = Engine::AudioClip::Load(wav);
        ASSERT_NE(clip, nullptr);
        EXPECT_GT(Rms(*clip), 0.005) << "the scene's sounds are heard";
    }
}

TEST(HeadlessRunTest, AudioOutWritesTheRenderedSoundAsWav) {
    const std::string wav = TestPath("sound.wav");
    std::filesystem::remove(wav);
    std::string out;
    ASSERT_EQ(RunProgram("--headless --frames 120 --audio-out " + wav, &out), 0) << out;
    auto clip = Engine::AudioClip::Load(wav);
    ASSERT_NE(clip, nullptr) << "a readable WAV file";
    EXPECT_EQ(clip->channels(), 2);
    EXPECT_EQ(clip->frequency(), 48000);
    EXPECT_EQ(clip->samples(), 96000u) << "120 frames of 1/60 s rendered";
    EXPECT_EQ(RunProgram("--headless --frames 1 --audio-out /no/such/folder/x.wav", &out), 2) << out;
}

TEST(HeadlessRunTest, TheMainMenuPlaysItsMusic) {
    const std::string wav = TestPath("menu.wav");
    std::string out;
    ASSERT_EQ(RunProgram("--headless --frames 240 --audio-out " + wav, &out), 0) << out;
    auto clip = Engine::AudioClip::Load(wav);
    ASSERT_NE(clip, nullptr);
    // Silence is exactly zero here; the music sits far above the threshold once the boot's fades are over.
    EXPECT_GT(Rms(*clip, 1.0, 4.0), 0.005) << "the main menu's music is heard\n" << out;
}

TEST(HeadlessRunTest, HelpListsTheOptionsAndABadOptionFails) {
    std::string out;
    EXPECT_EQ(RunProgram("--help", &out), 0);
    for (const char* option : {"--headless", "--frames", "--fixed-dt", "--scene", "--log-file", "--platform",
                               "--data-dir", "--seed", "--audio-out"})
        EXPECT_NE(out.find(option), std::string::npos) << option << " missing from --help";
    EXPECT_EQ(RunProgram("--frames nope", &out), 2);
    EXPECT_EQ(RunProgram("--headless --frames 1 --scene NoSuchScene", &out), 1) << out;
    EXPECT_NE(out.find("NoSuchScene"), std::string::npos) << out;
    EXPECT_EQ(out.find("AddressSanitizer"), std::string::npos) << "the early exit tears down in order:\n"
                                                               << out;
}

// A copy of the shipped assets for one test, changed by `edit`.
std::string AssetsCopy(const std::string& name,
                       const std::function<void(const std::filesystem::path&)>& edit) {
    const std::filesystem::path copy = TestPath("assets_" + name);
    std::filesystem::remove_all(copy);
    std::filesystem::copy(PROFESSIONS_ASSETS_DIR, copy, std::filesystem::copy_options::recursive);
    edit(copy);
    return copy.string();
}

void WriteText(const std::filesystem::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

// Assets the program cannot start from, or whose first real scene cannot load: the run
// says what is wrong and exits non-zero, having torn down in order.
TEST(HeadlessRunTest, BrokenAssetsExitNonZeroWithTheCause) {
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> edit;
        std::string said;
    };
    const std::vector<Case> cases = {
        {"empty_build_list", [](const auto& dir) { WriteText(dir / "build.json", R"({"scenes": []})"); },
         "build.json has no scenes"},
        {"no_main_menu", [](const auto& dir) { std::filesystem::remove(dir / "Scenes" / "MainMenu.json"); },
         "MainMenu"},
        {"corrupt_main_menu",
         [](const auto& dir) { WriteText(dir / "Scenes" / "MainMenu.json", "{\"objects\": ["); }, "MainMenu"},
    };
    for (const Case& c : cases) {
        const std::string assets = AssetsCopy(c.name, c.edit);
        std::string out;
        EXPECT_EQ(RunProgram("--headless --frames 60 --assets " + assets, &out), 1) << c.name << "\n" << out;
        EXPECT_NE(out.find(c.said), std::string::npos) << c.name << "\n" << out;
        EXPECT_EQ(out.find("AddressSanitizer"), std::string::npos) << c.name << "\n" << out;
        std::filesystem::remove_all(assets);
    }
}

// A bad settings field is a warning with its default used: the boot still reaches MainMenu.
TEST(HeadlessRunTest, UnknownFirstSceneInTheSettingsFallsBackToMainMenu) {
    const std::string assets = AssetsCopy("unknown_first_scene", [](const std::filesystem::path& dir) {
        const auto file = dir / "Resources" / "ProjectSettings.json";
        std::string settings = ReadText(file.string());
        const std::string field = R"("first_scene_name": "MainMenu")";
        ASSERT_NE(settings.find(field), std::string::npos);
        settings.replace(settings.find(field), field.size(), R"("first_scene_name": "NoSuchScene")");
        WriteText(file, settings);
    });
    std::string out;
    EXPECT_EQ(RunProgram("--headless --frames 120 --assets " + assets, &out), 0) << out;
    EXPECT_NE(out.find("first_scene_name is unreadable, default kept: there is no scene 'NoSuchScene'"),
              std::string::npos)
        << out;
    std::filesystem::remove_all(assets);
}

}  // namespace

namespace {

TEST(HeadlessRunTest, BootFadesFromInitSceneIntoMainMenu) {
    std::string early = TestPath("boot_early.png");
    std::string late = TestPath("boot_late.png");
    std::string out;
    ASSERT_EQ(RunProgram("--headless --frames 3 --screenshot " + early, &out), 0) << out;
    ASSERT_EQ(RunProgram("--headless --frames 120 --screenshot " + late, &out), 0) << out;

    // The sky in the top-left corner: light blue once MainMenu shows, dimmed while fading.
    auto sky = PixelOf(late, 10, 10);
    EXPECT_GT(sky[2], 200) << "MainMenu's sky after the boot fade, got blue " << sky[2];
    auto fading = PixelOf(early, 10, 10);
    EXPECT_LT(fading[2], sky[2]) << "the fade darkens the screen part-way";
    EXPECT_GT(fading[2], 60) << "three frames in, the fade is not yet fully dark";
    // A point outside the 1280x720 picture reads as unreadable, never past the pixels.
    for (auto [x, y] : {std::pair{1280, 0}, std::pair{0, 720}, std::pair{-1, 5}})
        EXPECT_EQ(PixelOf(late, x, y), (std::array<int, 3>{-1, -1, -1})) << x << "," << y;
}

TEST(HeadlessRunTest, TheScreenshotFrameIsDrawnInARunThatDrawsNoOther) {
    // Frame 3 is mid-fade: a picture from any other frame would differ from it.
    std::string midRun = TestPath("shot_frame_3.png");
    std::string atEnd = TestPath("shot_end_3.png");
    std::string out;
    ASSERT_EQ(RunProgram("--headless --frames 60 --screenshot-frame 3 --screenshot " + midRun, &out), 0)
        << out;
    ASSERT_EQ(RunProgram("--headless --frames 3 --screenshot " + atEnd, &out), 0) << out;
    for (auto [x, y] : {std::pair{10, 10}, std::pair{640, 360}, std::pair{1200, 700}})
        EXPECT_EQ(PixelOf(midRun, x, y), PixelOf(atEnd, x, y))
            << "frame 3 of a longer run looks like the end of a 3-frame run at " << x << "," << y;
    auto later = TestPath("shot_end_60.png");
    ASSERT_EQ(RunProgram("--headless --frames 60 --screenshot " + later, &out), 0) << out;
    EXPECT_NE(PixelOf(midRun, 10, 10), PixelOf(later, 10, 10))
        << "the screenshot frame is not the picture of the run's end";
}

}  // namespace

namespace {

bool IsPanelBody(const std::array<int, 3>& rgb) {
    return rgb[0] > 240 && rgb[1] > 235 && rgb[2] > 215;
}

// Plays the input script `script` twice for `frames` frames: once with a picture after frame
// `at` to `during`, once with a picture of the last frame to `after`.
void PlayWithPictures(const std::string& script, int frames, int at, const std::string& during,
                      const std::string& after) {
    const std::string run =
        "--headless --frames " + std::to_string(frames) + " --input-script " + ScriptPath(script);
    std::string out;
    ASSERT_EQ(RunProgram(run + " --screenshot-frame " + std::to_string(at) + " --screenshot " + during, &out),
              0)
        << out;
    ASSERT_EQ(RunProgram(run + " --screenshot " + after, &out), 0) << out;
}

// Escape in the main menu asks whether to quit; cancel closes the question and the game
// goes on to the end of the run.
TEST(InputScriptRunTest, BackKeyInTheMainMenuAsksToQuitAndCancelClosesTheQuestion) {
    const std::string open = TestPath("quit_open.png");
    const std::string closed = TestPath("quit_closed.png");
    ASSERT_NO_FATAL_FAILURE(PlayWithPictures("quit_dialog.json", 200, 115, open, closed));

    // Above the school, in the middle of the screen: the question's panel while it is open,
    // the bright sky once it is closed.
    const auto asking = PixelOf(open, 640, 250);
    EXPECT_TRUE(IsPanelBody(asking)) << "the question's panel, got " << asking[0] << "," << asking[1] << ","
                                     << asking[2];
    const auto cancelButton = PixelOf(open, 530, 520);
    EXPECT_GT(cancelButton[0], cancelButton[1] + 60) << "the red cancel button with its cross";
    const auto acceptButton = PixelOf(open, 750, 520);
    EXPECT_GT(acceptButton[1], acceptButton[0] + 40) << "the green accept button with its tick";
    const auto sky = PixelOf(closed, 640, 250);
    EXPECT_GT(sky[2], 200) << "cancel closed the question and its dimming, got blue " << sky[2];
}

// Accepting the question ends the run at once (the script's last step, a tap on an object
// that does not exist, would fail the run if it were reached), with exit code 0 and the
// preferences saved.
TEST(InputScriptRunTest, AcceptingTheQuitQuestionEndsTheProgramCleanly) {
    const std::filesystem::path prefs = std::filesystem::path(TestPath("data")) / "preferences.json";
    std::filesystem::remove(prefs);
    std::string out;
    EXPECT_EQ(RunProgram("--headless --frames 400 --input-script " + ScriptPath("quit_accept.json"), &out), 0)
        << out;
    EXPECT_EQ(out.find("Reached only when accepting did not quit"), std::string::npos) << out;
    EXPECT_TRUE(std::filesystem::exists(prefs)) << "the preferences are saved on the way out";
}

// The main menu's pause button opens the pause panel with its big resume button; the
// resume button closes it again.
TEST(InputScriptRunTest, PauseButtonOpensThePausePanelAndResumeClosesIt) {
    const std::string paused = TestPath("paused.png");
    const std::string resumed = TestPath("resumed.png");
    ASSERT_NO_FATAL_FAILURE(PlayWithPictures("pause_panel.json", 160, 115, paused, resumed));

    const auto resume = PixelOf(paused, 575, 415);
    EXPECT_GT(resume[1], resume[0] + 50) << "the green resume button in the middle";
    const auto body = PixelOf(paused, 460, 230);
    EXPECT_TRUE(IsPanelBody(body)) << "the pause panel's body";
    const auto sky = PixelOf(resumed, 460, 230);
    EXPECT_GT(sky[2], 200) << "resumed, the panel and its dimming are gone, got blue " << sky[2];
}

// The play button of the main menu leads to the school room: the log says so and the last
// picture is the classroom's green board.
TEST(InputScriptRunTest, ThePlayButtonEndsInTheSchoolRoom) {
    const std::string script = " --input-script " + ScriptPath("main_menu_play.json");
    const std::string log = TestPath("play.log");
    const std::string end = TestPath("play_end.png");
    std::string out;
    ASSERT_EQ(RunProgram("--headless --frames 330 --log-file " + log + " --screenshot " + end + script, &out),
              0)
        << out;
    const std::string text = ReadText(log);
    EXPECT_NE(text.find("Active scene: SchoolRoom"), std::string::npos) << text;
    const auto board = PixelOf(end, 640, 250);
    EXPECT_GT(board[1], board[0] + 40)
        << "the green board of the school room, got " << board[0] << "," << board[1] << "," << board[2];
    EXPECT_LT(board[2], 120) << "no sky: the main menu is gone";
}

// A run started in the main menu itself, without the boot's transition, answers taps too.
TEST(InputScriptRunTest, ARunStartedInTheMainMenuAnswersTheScriptsTaps) {
    const std::string log = TestPath("direct.log");
    std::string out;
    ASSERT_EQ(RunProgram("--headless --scene MainMenu --frames 300 --log-file " + log + " --input-script " +
                             ScriptPath("main_menu_play.json"),
                         &out),
              0)
        << out;
    EXPECT_EQ(Professions::Testing::ActiveScenes(ReadText(log)),
              (std::vector<std::string>{"MainMenu", "SchoolRoom"}));
}

// A PNG's pixels as rows of packed RGB values; empty when it cannot be read.
std::vector<std::vector<std::uint32_t>> Rgb(const std::string& png) {
    std::vector<std::vector<std::uint32_t>> rows;
    SDL_Surface* loaded = IMG_Load(png.c_str());
    if (!loaded) return rows;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    for (int y = 0; y < rgba->h; ++y) {
        const auto* row = static_cast<const std::uint8_t*>(rgba->pixels) + y * rgba->pitch;
        auto& out = rows.emplace_back(static_cast<std::size_t>(rgba->w));
        for (int x = 0; x < rgba->w; ++x)
            out[static_cast<std::size_t>(x)] =
                (std::uint32_t{row[x * 4]} << 16) | (std::uint32_t{row[x * 4 + 1]} << 8) | row[x * 4 + 2];
    }
    SDL_FreeSurface(rgba);
    return rows;
}

// Tapping a kid of the main menu makes it jump for joy with a sound, and the play button then
// leads to the school room. The run is compared with one that taps nothing: both are mixed and
// drawn on the same game clock, so what differs is the kid's joy alone.
TEST(InputScriptRunTest, ATappedKidRejoicesAndThePlayButtonEndsInTheSchoolRoom) {
    const std::string script = " --input-script " + ScriptPath("main_menu_kid_play.json");
    const std::string tappedWav = TestPath("kid_tapped.wav"), calmWav = TestPath("kid_calm.wav");
    const std::string tappedShot = TestPath("kid_joy.png"), calmShot = TestPath("kid_idle.png");
    const std::string log = TestPath("kid_play.log"), end = TestPath("kid_play_end.png");
    // Frame 110: about a third of a second after the tap, high in the joy jump.
    const std::string joyFrame = " --screenshot-frame 110 --screenshot ";
    std::string out;
    ASSERT_EQ(RunProgram("--headless --frames 330 --audio-out " + tappedWav + " --log-file " + log +
                             " --screenshot " + end + script,
                         &out),
              0)
        << out;
    ASSERT_EQ(RunProgram("--headless --frames 150" + joyFrame + tappedShot + script, &out), 0) << out;
    ASSERT_EQ(RunProgram("--headless --frames 330 --audio-out " + calmWav + joyFrame + calmShot, &out), 0)
        << out;

    const std::string text = ReadText(log);
    EXPECT_NE(text.find("Active scene: SchoolRoom"), std::string::npos) << text;
    const auto board = PixelOf(end, 640, 250);
    EXPECT_GT(board[1], board[0] + 40) << "the school room's green board at the end";

    // The kid's happy sound: the tapped run minus the calm one, right after the tap.
    auto tapped = Engine::AudioClip::Load(tappedWav), calm = Engine::AudioClip::Load(calmWav);
    ASSERT_NE(tapped, nullptr);
    ASSERT_NE(calm, nullptr);
    const std::size_t channels = static_cast<std::size_t>(tapped->channels());
    double sum = 0;
    const auto from = static_cast<std::size_t>(1.5 * tapped->frequency()) * channels;
    const auto to = static_cast<std::size_t>(2.2 * tapped->frequency()) * channels;
    ASSERT_LE(to, std::min(tapped->data().size(), calm->data().size()));
    for (std::size_t i = from; i < to; ++i) {
        const double d = double(tapped->data()[i]) - calm->data()[i];
        sum += d * d;
    }
    EXPECT_GT(std::sqrt(sum / double(to - from)), 0.005) << "the kid's happy sound is heard";

    // The kid jumps: its place differs between the two pictures, the sky above does not.
    const auto joy = Rgb(tappedShot), idle = Rgb(calmShot);
    ASSERT_FALSE(joy.empty() || idle.empty());
    auto differs = [&](int x0, int x1, int y0, int y1) {
        int count = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) count += joy[y][x] != idle[y][x];
        return count;
    };
    EXPECT_GT(differs(540, 640, 420, 640), 500) << "the tapped kid is drawn in its joy pose";
    EXPECT_EQ(differs(0, 1280, 0, 200), 0) << "the sky and the buttons above did not change";
}

}  // namespace
