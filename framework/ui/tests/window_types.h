// For tests of the service windows and of what shows them: the component types their
// templates are made of, registered while the object lives the way the program's list
// registers them, and forgotten afterwards.
#pragma once

#include <gtest/gtest.h>

#include "engine/anim/anim_module.h"
#include "engine/core/typeregistry.h"
#include "engine/ui/ui_types.h"
#include "framework/ui/ui_types.h"

namespace Kormo::Testing {

class WindowTypes {
public:
    WindowTypes() {
        Engine::TypeRegistry::Reset();
        Engine::RegisterCoreTypes();
        Engine::RegisterUiTypes();
        Engine::RegisterAnimTypes();
        RegisterUiTypes();
        EXPECT_TRUE(Engine::TypeRegistry::Refusals().empty()) << Engine::TypeRegistry::Refusals().front();
    }
    ~WindowTypes() { Engine::TypeRegistry::Reset(); }
    WindowTypes(const WindowTypes&) = delete;
    WindowTypes& operator=(const WindowTypes&) = delete;
};

}  // namespace Kormo::Testing
