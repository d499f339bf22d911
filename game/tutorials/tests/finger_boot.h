// The fixture of the tutorials' tests: the framework's test boot with only the tutorial types,
// stopped before the first scene, on 10 ms steps; the time scale and the platform back to
// their defaults after each test.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "engine/core/time.h"
#include "engine/platform/platform.h"
#include "engine/testing/harness.h"
#include "framework/testing/test_boot.h"
#include "game/tutorials/finger.h"
#include "game/tutorials/tutorials_types.h"

namespace Game::Tutorials::Testing {

class FingerBootTest : public ::testing::Test {
protected:
    void SetUp() override {
        Kormo::Testing::TestBootDef def;
        def.afterFirstScene = false;
        def.registerTypes = RegisterTutorialTypes;
        def.step = 0.01;
        boot = std::make_unique<Kormo::Testing::TestBoot>(def);
    }
    void TearDown() override {
        Engine::Time::SetTimeScale(1);
        boot.reset();
        Engine::Platform::Reset();
    }
    Engine::Testing::Harness& harness() { return boot->harness(); }
    // The pool's fingers in use.
    static int Occupied() {
        int n = 0;
        for (Kormo_Tutorials::Finger* f : Kormo_Tutorials::FingerManager::Fingers())
            n += f->isAvaliable() ? 0 : 1;
        return n;
    }
    std::unique_ptr<Kormo::Testing::TestBoot> boot;
};

}  // namespace Game::Tutorials::Testing
