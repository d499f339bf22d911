// Game time: scaled and unscaled frame deltas, time since start, the time scale,
// the fixed step and the frame count. The runtime advances it once per frame from
// a clock: the real clock in a window, the fixed-step test clock headless.
#pragma once

#include <chrono>
#include <cstdint>

namespace Engine {

class Time {
public:
    static float deltaTime() { return deltaTime_; }
    static float unscaledDeltaTime() { return unscaledDeltaTime_; }
    // Scaled seconds since start (stands still at time scale 0).
    static float time() { return static_cast<float>(time_); }
    static float unscaledTime() { return static_cast<float>(unscaledTime_); }
    // Seconds of the clock since start; goes on while paused and between frames.
    static double realtimeSinceStartup();
    static float timeScale() { return timeScale_; }
    static void SetTimeScale(float scale) { timeScale_ = scale < 0 ? 0 : scale; }
    static float fixedDeltaTime() { return fixedDeltaTime_; }
    static void SetFixedDeltaTime(float step) { fixedDeltaTime_ = step > 0 ? step : fixedDeltaTime_; }
    static float fixedTime() { return static_cast<float>(fixedTime_); }
    // A frame's delta never exceeds this (a long stall does not become one huge step).
    static float maximumDeltaTime() { return maximumDeltaTime_; }
    static void SetMaximumDeltaTime(float seconds) { maximumDeltaTime_ = seconds; }
    static std::int64_t frameCount() { return frameCount_; }
    // Unscaled duration of the previous frame.
    static float lastFrameDuration() { return lastFrameDuration_; }
    static bool inFixedTimeStep() { return inFixedStep_; }

    static void Reset();

private:
    friend class Runtime;
    friend class World;
    // Sums are kept in double so that long sessions keep millisecond precision.
    static inline double time_ = 0, unscaledTime_ = 0, fixedTime_ = 0;
    static inline float deltaTime_ = 0, unscaledDeltaTime_ = 0;
    static inline float timeScale_ = 1, fixedDeltaTime_ = 0.02f, maximumDeltaTime_ = 1.f / 3.f;
    static inline float lastFrameDuration_ = 0;
    static inline std::int64_t frameCount_ = 0;
    static inline bool inFixedStep_ = false;
    static inline double realtime_ = 0;
};

// Where frame deltas come from.
class Clock {
public:
    virtual ~Clock() = default;
    // Seconds since the previous call (the first call: since the clock was made).
    virtual double NextFrameDelta() = 0;
    // Seconds since the clock was made.
    virtual double Now() const = 0;
};

class RealClock : public Clock {
public:
    RealClock() : start_(std::chrono::steady_clock::now()), last_(start_) {}
    double NextFrameDelta() override {
        auto now = std::chrono::steady_clock::now();
        double d = std::chrono::duration<double>(now - last_).count();
        last_ = now;
        return d;
    }
    double Now() const override {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    }

private:
    std::chrono::steady_clock::time_point start_, last_;
};

// Every frame lasts exactly `step` seconds; tests may also advance it by hand.
class TestClock : public Clock {
public:
    explicit TestClock(double step = 1.0 / 60.0) : step_(step) {}
    double NextFrameDelta() override {
        now_ += step_;
        return step_;
    }
    double Now() const override { return now_; }
    void SetStep(double step) { step_ = step; }
    // Moves the clock on by hand (a frame of another length than the step).
    void Advance(double seconds) { now_ += seconds; }
    double Step() const { return step_; }

private:
    double step_;
    double now_ = 0;
};

}  // namespace Engine
