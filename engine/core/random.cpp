// xoshiro128** seeded through splitmix64, with Lemire's unbiased bounded integers.
#include "engine/core/random.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

namespace Engine {
namespace {

struct Generator {
    std::array<std::uint32_t, 4> state;

    explicit Generator(std::uint32_t seed) { Seed(seed); }

    // splitmix64 spreads a small seed over the whole state; two of its outputs are never
    // both zero, so the state is never the all-zero one xoshiro cannot leave.
    void Seed(std::uint32_t seed) {
        std::uint64_t x = seed;
        for (std::size_t i = 0; i < state.size(); i += 2) {
            x += 0x9e3779b97f4a7c15ull;
            std::uint64_t z = x;
            z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
            z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
            z ^= z >> 31;
            state[i] = static_cast<std::uint32_t>(z);
            state[i + 1] = static_cast<std::uint32_t>(z >> 32);
        }
    }

    std::uint32_t Next() {
        const std::uint32_t result = std::rotl(state[1] * 5, 7) * 9;
        const std::uint32_t t = state[1] << 9;
        state[2] ^= state[0];
        state[3] ^= state[1];
        state[1] ^= state[2];
        state[0] ^= state[3];
        state[2] ^= t;
        state[3] = std::rotl(state[3], 11);
        return result;
    }

    // Uniform in [0, bound) for bound >= 1: multiply-shift, rejecting the few low products
    // that would make some results more likely than others.
    std::uint32_t Below(std::uint32_t bound) {
        std::uint64_t product = static_cast<std::uint64_t>(Next()) * bound;
        auto low = static_cast<std::uint32_t>(product);
        if (low < bound) {
            const std::uint32_t threshold = (0u - bound) % bound;
            while (low < threshold) {
                product = static_cast<std::uint64_t>(Next()) * bound;
                low = static_cast<std::uint32_t>(product);
            }
        }
        return static_cast<std::uint32_t>(product >> 32);
    }
};

Generator& TheGenerator() {
    static Generator generator(Random::DefaultSeed);
    return generator;
}

}  // namespace

void Random::InitState(std::uint32_t seed) {
    TheGenerator().Seed(seed);
}

int Random::Range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    // The span of two ints always fits in 32 unsigned bits.
    const std::uint32_t span =
        static_cast<std::uint32_t>(maxExclusive) - static_cast<std::uint32_t>(minInclusive);
    return static_cast<int>(static_cast<std::int64_t>(minInclusive) + TheGenerator().Below(span));
}

float Random::Range(float minInclusive, float maxInclusive) {
    if (!(maxInclusive > minInclusive)) return minInclusive;
    // In double, max - min cannot overflow for finite floats; rounding may still step past
    // a bound, hence the clamp. NaN (from infinite bounds) falls back to min.
    const double value = static_cast<double>(minInclusive) +
                         (static_cast<double>(maxInclusive) - static_cast<double>(minInclusive)) * Value();
    const auto result = static_cast<float>(
        std::clamp(value, static_cast<double>(minInclusive), static_cast<double>(maxInclusive)));
    return std::isnan(result) ? minInclusive : result;
}

float Random::Value() {
    constexpr float Steps = static_cast<float>((1u << 24) - 1);
    return static_cast<float>(TheGenerator().Next() >> 8) / Steps;
}

void Random::Reset() {
    InitState(DefaultSeed);
}

}  // namespace Engine
