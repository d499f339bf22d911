// The game's one seedable random source (xoshiro128**), so that a seed replays the same
// choices in tests and recordings. Call it from the game thread only.
#pragma once

#include <cstdint>

namespace Engine {

class Random {
public:
    // The seed used at start-up and by Reset.
    static constexpr std::uint32_t DefaultSeed = 0x5eed1234u;

    // Restarts the sequence; every seed, including 0, is valid.
    static void InitState(std::uint32_t seed);
    // Uniform integer in [minInclusive, maxExclusive); minInclusive when maxExclusive <= minInclusive.
    static int Range(int minInclusive, int maxExclusive);
    // Uniform float in [minInclusive, maxInclusive]; minInclusive when maxInclusive <= minInclusive
    // or either bound is NaN.
    static float Range(float minInclusive, float maxInclusive);
    // Uniform float in [0, 1], both ends included, on a grid of 2^24 - 1 steps.
    static float Value();
    // Re-seeds with DefaultSeed so that tests repeat.
    static void Reset();
};

}  // namespace Engine
