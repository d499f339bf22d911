// The developer menu reached by the program itself from input scripts: six taps on the main
// menu's hidden area, the code, the menu, and "Close" back to the main menu; a wrong code
// that leaves the gate, and "Cancel". The scripts are written here with the code the shipped
// settings hold, so the code lives in one place only.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/tests/program_run.h"

namespace Professions::Testing {
namespace {

std::string ShippedCode() {
    std::ifstream in(std::filesystem::path(PROFESSIONS_ASSETS_DIR) / "Resources" / "ProjectSettings.json");
    return nlohmann::json::parse(in).value("hidden_menu_pass_value", std::string());
}

// A tap on an empty spot (the bottom left corner, where neither the gate nor the menu has a
// control): the script finds objects by their rectangles as last laid out, and a press lays
// the new window out.
const nlohmann::json kSettle = {{"type", "tap"}, {"screen", {4, 4}}};

// A script: the main menu's hidden area six times, the code typed into the gate, then `then`.
std::string GateScript(const std::string& name, const std::string& code, const nlohmann::json& then) {
    nlohmann::json steps = nlohmann::json::array();
    steps.push_back({{"type", "wait"}, {"seconds", 4.0}});
    for (int i = 0; i < 6; ++i) steps.push_back({{"type", "tap"}, {"object", "HiddenInformation"}});
    steps.push_back({{"type", "wait"}, {"seconds", 0.5}});
    steps.push_back(kSettle);
    steps.push_back({{"type", "tap"}, {"object", "InputField"}});
    steps.push_back({{"type", "text"}, {"text", code}});
    // The typed text is read in its own frame; a press in that frame would end the entry first.
    steps.push_back({{"type", "wait"}, {"frames", 2}});
    steps.push_back({{"type", "tap"}, {"object", "Enter"}});
    steps.push_back({{"type", "wait"}, {"seconds", 1.0}});
    steps.push_back(kSettle);
    for (const auto& step : then) steps.push_back(step);
    return WriteScript(name, steps);
}

const nlohmann::json kClose = {{{"type", "tap"}, {"object", "Close"}}, {{"type", "wait"}, {"seconds", 3.0}}};
const nlohmann::json kCancel = {{{"type", "tap"}, {"object", "Cancel"}},
                                {{"type", "wait"}, {"seconds", 3.0}}};

TEST(HiddenMenuScriptTest, SixTapsAndTheCodeOpenTheMenuAndCloseGoesBackToTheMainMenu) {
    const std::string code = ShippedCode();
    ASSERT_EQ(code.size(), 4u) << "the shipped settings hold a 4-digit access code";

    const std::string menu = TestPath("hidden_menu.png");
    ASSERT_TRUE(Plays({.frames = 420,
                       .script = GateScript("open.json", code, nlohmann::json::array()),
                       .screenshot = menu}));
    // The menu's own background below its scroll view, where the banner would go.
    EXPECT_EQ(Rgb(PixelOf(menu, 640, 690)), "0,53,53") << "the menu is on screen";

    const std::string log = TestPath("hidden_menu.log");
    const std::string back = TestPath("hidden_menu_back.png");
    ASSERT_TRUE(Plays({.frames = 640,
                       .script = GateScript("open_close.json", code, kClose),
                       .log = log,
                       .screenshot = back}));
    const std::string text = ReadText(log);
    EXPECT_EQ(ActiveScenes(text),
              (std::vector<std::string>{"InitScene", "MainMenu", "HiddenMenu", "MainMenu"}))
        << text;
    EXPECT_FALSE(HasErrors(text)) << text;
    EXPECT_EQ(text.find(code), std::string::npos) << "the access code is never logged";
    const auto sky = PixelOf(back, 640, 250);
    EXPECT_GT(sky[2], 200) << "the main menu's sky again, got " << Rgb(sky);
}

TEST(HiddenMenuScriptTest, AWrongCodeKeepsTheGateAndCancelGoesBack) {
    const std::string code = ShippedCode();
    const std::string wrong = code == "1111" ? "2222" : "1111";
    const std::string gate = TestPath("gate.png");
    ASSERT_TRUE(Plays({.frames = 400,
                       .script = GateScript("wrong.json", wrong, nlohmann::json::array()),
                       .screenshot = gate}));
    EXPECT_EQ(Rgb(PixelOf(gate, 40, 40)), "140,57,57") << "the gate over the menu scene's red";

    const std::string log = TestPath("gate.log");
    ASSERT_TRUE(
        Plays({.frames = 640, .script = GateScript("wrong_cancel.json", wrong, kCancel), .log = log}));
    const std::string text = ReadText(log);
    EXPECT_EQ(ActiveScenes(text),
              (std::vector<std::string>{"InitScene", "MainMenu", "HiddenMenu", "MainMenu"}))
        << text;
    EXPECT_FALSE(HasErrors(text)) << text;
}

}  // namespace
}  // namespace Professions::Testing
