// Start-up and the main loop of the game.
#include "app/application.h"
#include "app/frame_pacing.h"
#include "app/registry.h"
#include "app/startup.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string_view>

#include "engine/audio/audio_device.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/core/random.h"
#include "engine/core/resources.h"
#include "engine/core/runtime.h"
#include "engine/core/scene.h"
#include "engine/core/scenedata.h"
#include "engine/input/input.h"
#include "engine/platform/ad_mediation.h"
#include "engine/platform/platform.h"
#include "engine/render/renderer.h"
#include "engine/ui/input_script.h"
#include "framework/core/canvas_constructor.h"
#include "game/modules.h"

namespace Professions {
namespace {

bool ParseNumber(const std::string& text, long& out) {
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && p == text.data() + text.size();
}

bool ParseDouble(const std::string& text, double& out) {
    try {
        std::size_t used = 0;
        out = std::stod(text, &used);
        return used == text.size();
    } catch (...) {
        return false;
    }
}

// Counts the error and exception lines logged while it lives: a run that logged one did
// not go well, whatever else it did.
class ErrorCounter {
public:
    ErrorCounter()
        : token_(Engine::Log::Subscribe([this](Engine::LogLevel level, std::string_view) {
              if (level == Engine::LogLevel::Error || level == Engine::LogLevel::Exception) ++count_;
          })) {}
    ~ErrorCounter() { Engine::Log::Unsubscribe(token_); }
    ErrorCounter(const ErrorCounter&) = delete;
    ErrorCounter& operator=(const ErrorCounter&) = delete;

    int count() const { return count_; }

private:
    int count_ = 0;
    std::uint64_t token_;
};

// Tears the engine down however the run ends. Scenes, objects and services must go while
// the registries they use still exist, not later among the static destructors.
class EngineTeardown {
public:
    EngineTeardown() = default;
    ~EngineTeardown() { Engine::Runtime::Reset(); }
    EngineTeardown(const EngineTeardown&) = delete;
    EngineTeardown& operator=(const EngineTeardown&) = delete;
};

int RunGame(const Options& options);

// One line a scene change, so that the log of a scripted run says where the game went.
void LogActiveScene(Engine::Scene /*from*/, Engine::Scene to) {
    Engine::Log::Info("Active scene: " + (to.IsValid() ? to.name() : std::string("none")));
}

}  // namespace

std::string UsageText() {
    return "Usage: professions [options]\n"
           "  --headless            run without a window (fixed-step clock, no display needed)\n"
           "  --frames N            run N frames, then exit (0 when all went well)\n"
           "  --fixed-dt S          headless frame step in seconds (default 0.016667)\n"
           "  --real-time           headless, but on the real clock\n"
           "  --scene NAME          start in this scene instead of the first of the build\n"
           "  --log-file F          also write the log to file F\n"
           "  --platform P          run as platform P: android, ios or desktop\n"
           "  --data-dir D          keep preferences in D and the cache in D/cache\n"
           "  --seed N              seed of the random source\n"
           "  --development         run as a development build (debug channels on by default)\n"
           "  --assets DIR          the shipped resources folder\n"
           "  --screenshot FILE     write a PNG of the screen (after the last frame, or frame N)\n"
           "  --screenshot-frame N  the frame after which the screenshot is taken\n"
           "  --size WxH            screen size in pixels (default 1280x720)\n"
           "  --input-script FILE   play the taps, drags and keys of a JSON input script\n"
           "  --audio-out FILE      write the sound as a WAV file (mixed on the game clock, not heard)\n"
           "  --ads SCRIPT          script the advertising stand-in: key=value,... (fill, banner,\n"
           "                        interstitial, rewarded, load, retry, show, interval, complete,\n"
           "                        error, test); placeholders only, never a real advertisement\n"
           "  --help                this text\n";
}

std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error) {
    Options o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) {
                error = "missing value for " + a;
                return false;
            }
            out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--headless") {
            o.headless = true;
        } else if (a == "--real-time") {
            o.realTime = true;
        } else if (a == "--development") {
            o.development = true;
        } else if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--frames") {
            if (!value(v)) return std::nullopt;
            if (!ParseNumber(v, o.frames) || o.frames < 0) {
                error = "--frames needs a whole number >= 0, got '" + v + "'";
                return std::nullopt;
            }
        } else if (a == "--fixed-dt") {
            if (!value(v)) return std::nullopt;
            if (!ParseDouble(v, o.fixedDt) || !(o.fixedDt > 0 && o.fixedDt <= 1)) {
                error = "--fixed-dt needs seconds in (0, 1], got '" + v + "'";
                return std::nullopt;
            }
        } else if (a == "--seed") {
            if (!value(v)) return std::nullopt;
            long seed = 0;
            if (!ParseNumber(v, seed) || seed < 0 || seed > 0xffffffffL) {
                error = "--seed needs a whole number from 0 to 4294967295, got '" + v + "'";
                return std::nullopt;
            }
            o.seed = static_cast<unsigned>(seed);
        } else if (a == "--scene") {
            if (!value(o.scene)) return std::nullopt;
        } else if (a == "--log-file") {
            if (!value(o.logFile)) return std::nullopt;
        } else if (a == "--platform") {
            if (!value(o.platform)) return std::nullopt;
        } else if (a == "--data-dir") {
            if (!value(o.dataDir)) return std::nullopt;
        } else if (a == "--assets") {
            if (!value(o.assetsDir)) return std::nullopt;
        } else if (a == "--input-script") {
            if (!value(o.inputScript)) return std::nullopt;
        } else if (a == "--audio-out") {
            if (!value(o.audioOut)) return std::nullopt;
        } else if (a == "--ads") {
            if (!value(o.ads)) return std::nullopt;
        } else if (a == "--screenshot") {
            if (!value(o.screenshot)) return std::nullopt;
        } else if (a == "--screenshot-frame") {
            if (!value(v)) return std::nullopt;
            if (!ParseNumber(v, o.screenshotFrame) || o.screenshotFrame < 1) {
                error = "--screenshot-frame needs a whole number >= 1, got '" + v + "'";
                return std::nullopt;
            }
        } else if (a == "--size") {
            if (!value(v)) return std::nullopt;
            long w = 0, h = 0;
            auto x = v.find('x');
            if (x == std::string::npos || !ParseNumber(v.substr(0, x), w) ||
                !ParseNumber(v.substr(x + 1), h) || w < 16 || h < 16 || w > 8192 || h > 8192) {
                error = "--size needs WxH in pixels (16 to 8192), got '" + v + "'";
                return std::nullopt;
            }
            o.width = static_cast<int>(w);
            o.height = static_cast<int>(h);
        } else {
            error = "unknown option '" + a + "'";
            return std::nullopt;
        }
    }
    return o;
}

int RunApplication(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    auto options = ParseOptions(args, error);
    if (!options) {
        std::fprintf(stderr, "professions: %s\n%s", error.c_str(), UsageText().c_str());
        return 2;
    }
    if (options->help) {
        std::fputs(UsageText().c_str(), stdout);
        return 0;
    }
    return Run(*options);
}

int Run(const Options& options) {
    ErrorCounter errors;
    int code = 1;
    {
        EngineTeardown teardown;
        try {
            code = RunGame(options);
        } catch (const std::exception& e) {
            Engine::Log::Exception(std::string("professions: the run stopped: ") + e.what());
        }
    }
    if (code == 0 && errors.count() > 0) {
        std::fprintf(stderr, "professions: the run logged %d error(s)\n", errors.count());
        return 1;
    }
    return code;
}

namespace {

int RunGame(const Options& options) {
    using namespace Engine;
    // The module table of every layer, the engine's first: the frame loop and Runtime::Reset
    // read it.
    Game::InstallAllModules();
    if (!options.logFile.empty() && !Log::SetLogFile(options.logFile)) {
        std::fprintf(stderr, "professions: cannot write the log file %s\n", options.logFile.c_str());
        return 2;
    }
    if (!options.platform.empty()) {
        auto platform = ParsePlatform(options.platform);
        if (!platform) {
            std::fprintf(stderr, "professions: unknown platform '%s' (android, ios or desktop)\n",
                         options.platform.c_str());
            return 2;
        }
        Platform::SetCurrent(*platform);
    }
    if (!options.ads.empty()) {
        std::string adsError;
        if (!Mediation::ParseScript(options.ads, Mediation::AdMediation::script(), adsError)) {
            std::fprintf(stderr, "professions: bad --ads script: %s\n", adsError.c_str());
            return 2;
        }
        // A run that scripts the advertisements wants to read what they did.
        Mediation::AdMediation::settings().debugMode = true;
    }
    if (!options.dataDir.empty()) {
        Platform::SetDataPath(options.dataDir);
        Platform::SetTemporaryCachePath(std::filesystem::path(options.dataDir) / "cache");
    }
    if (options.seed) Random::InitState(*options.seed);
    if (options.development) Platform::SetDevelopmentBuild(*options.development);
    PlayerPrefs::SetFilePath((Platform::DataPath() / PlayerPrefs::FileName).string());
    PlayerPrefs::Load();

    std::string assets = options.assetsDir.empty() ? std::string(PROFESSIONS_ASSETS_DIR) : options.assetsDir;
    SceneManager::SetAssetsRoot(assets);
    // The rigs, sounds and voices the build made live beside the shipped resources.
    Resources::SetBuiltRoot(PROFESSIONS_BUILT_CONTENT_DIR);
    // Before anything reads the settings, which check their first scene against this list.
    if (!SceneManager::LoadBuildList(assets + "/build.json")) return 1;
    // A component type name registered twice would make scene data ambiguous: never start.
    if (!RegisterComponentTypes()) {
        std::fprintf(stderr, "professions: a component type name is registered twice; not starting\n");
        return 1;
    }
    SceneManager::SetContentLoader(SceneFile::LoadInto);
    if (options.headless && !options.realTime)
        Runtime::SetClock(std::make_unique<TestClock>(options.fixedDt));

    Platform::SetScreenSize(options.width, options.height);
    RendererDef def;
    def.headless = options.headless;
    def.width = options.width;
    def.height = options.height;
    // Headless, only the picture a screenshot needs is drawn; the rest of the game runs as ever.
    def.drawEveryFrame = false;
    if (!Renderer::Init(def) && !options.headless) {
        Log::Warning("No window could be opened; running without drawing");
    }

    // Headless, and whenever the sound goes to a file, the mix runs on the game clock.
    AudioDevice::Open({.loopback = options.headless || !options.audioOut.empty()});
    if (!options.audioOut.empty() && !AudioDevice::StartRecording(options.audioOut)) {
        std::fprintf(stderr, "professions: cannot write the sound file %s\n", options.audioOut.c_str());
        return 2;
    }

    if (!options.headless) Input::InstallSdlPump();
    if (!options.inputScript.empty()) {
        auto script = InputScript::Load(options.inputScript);
        if (!script) {
            std::fprintf(stderr, "professions: cannot play the input script %s\n",
                         options.inputScript.c_str());
            return 2;
        }
        InputScriptPlayer::Play(std::move(*script));
    }

    SceneManager::activeSceneChanged.Add(&LogActiveScene);
    const Kormo::StartupHooks hooks = MakeStartupHooks();
    hooks.Run(Kormo::StartupPhase::BeforeFirstScene);
    std::string first = options.scene.empty() ? SceneManager::BuildList().front().name : options.scene;
    if (!SceneManager::LoadScene(first).IsValid()) return 1;
    hooks.Run(Kormo::StartupPhase::AfterFirstScene);
    // Every scene transition ends with an input dispatcher in place; the first scene, loaded
    // without one, gets it here, so that a run started in any scene answers taps.
    Kormo::CanvasConstructor::CreateEventSystemIfNotExist();

    bool shotOk = true;
    auto takeScreenshot = [&] {
        if (!Renderer::Screenshot(options.screenshot)) shotOk = false;
    };
    // The frame of the screenshot: the one asked for, or else the last of a counted run (a run
    // that ends on quit draws its screenshot from the state it ends in).
    const bool shotAtEnd =
        options.screenshotFrame < 0 || (options.frames >= 0 && options.screenshotFrame > options.frames);
    const long shotFrame = shotAtEnd ? options.frames : options.screenshotFrame;
    long frame = 0;
    while (!Runtime::quitRequested() && (options.frames < 0 || frame < options.frames)) {
        if (!options.screenshot.empty() && frame + 1 == shotFrame) Renderer::RequestDraw();
        const double frameStart = Runtime::GetClock().Now();
        Runtime::RunFrame();
        ++frame;
        // A still window presents nothing, so nothing paces the loop: it waits for input,
        // exposes and resizes, until the next work falls due (so does a run whose window
        // could not be opened, and one whose change came only from work that reports when it
        // is due, such as a resting skeleton's next pose). Any other changed frame waits out
        // the rest of its display frame, as a renderer without vsync would otherwise draw as
        // fast as it can, and looks again: what changed may go on changing.
        if (!options.headless) {
            const bool still =
                Renderer::frameUnchanged() || Renderer::changeOnSchedule() || !Renderer::IsReady();
            WaitForInput(IdleWaitSeconds(still ? Runtime::SecondsUntilDue() : 0,
                                         Runtime::GetClock().Now() - frameStart));
        }
        if (!options.screenshot.empty() && frame == options.screenshotFrame) takeScreenshot();
    }
    if (!options.screenshot.empty() && (options.screenshotFrame < 0 || options.screenshotFrame > frame))
        takeScreenshot();
    Runtime::SendApplicationQuit();
    const bool soundOk = AudioDevice::StopRecording();
    bool saved = PlayerPrefs::Save();
    bool scriptOk = InputScriptPlayer::failedSteps() == 0;
    return saved && shotOk && scriptOk && soundOk ? 0 : 1;
}

}  // namespace

}  // namespace Professions
