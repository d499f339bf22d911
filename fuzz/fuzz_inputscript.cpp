// Fuzzes InputScript::Parse with arbitrary bytes as a script file: it must report every
// failure through its error text rather than throw, and every step it accepts must be one
// the player can run (a known key, some text to type, at least two drag points, no negative
// wait or duration).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "engine/ui/input_script.h"

namespace {

using Engine::InputScript;
using Engine::InputStep;

void Require(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "fuzz_inputscript: %s\n", what);
    std::abort();
}

void CheckStep(const InputStep& step) {
    switch (step.kind) {
        case InputStep::Kind::TapScreen:
        case InputStep::Kind::TapWorld:
        case InputStep::Kind::TapObject:
            break;
        case InputStep::Kind::Drag:
            Require(step.points.size() >= 2, "a drag with fewer than two points");
            Require(step.seconds >= 0, "a drag with a negative or NaN duration");
            break;
        case InputStep::Kind::Key:
            Require(step.key != Engine::KeyCode::None, "a key step without a key");
            break;
        case InputStep::Kind::Text:
            Require(!step.text.empty(), "a text step without text");
            break;
        case InputStep::Kind::WaitFrames:
            Require(step.frames >= 0, "a wait of negative frames");
            break;
        case InputStep::Kind::WaitSeconds:
            Require(step.seconds >= 0, "a wait of negative or NaN seconds");
            break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    const std::optional<InputScript> script =
        InputScript::Parse(std::string_view(reinterpret_cast<const char*>(data), size), error);
    if (!script) {
        Require(!error.empty(), "a failure without a reason");
        return 0;
    }
    for (const InputStep& step : script->steps) CheckStep(step);
    return 0;
}
