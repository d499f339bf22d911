// The shipped game on the framework's test boot, for the app's tests that play it in process.
#pragma once

#include <string>

#include "framework/testing/test_boot.h"

namespace Professions::Testing {

// A test boot of the shipped game: the framework's component types (which the boot registers
// itself) followed by every layer's above it, as the program registers them, starting in
// `firstScene` (the first of the build list when empty).
Kormo::Testing::TestBootDef ShippedGameBoot(std::string firstScene = {});

}  // namespace Professions::Testing
