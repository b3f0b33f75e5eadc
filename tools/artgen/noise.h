// Deterministic integer-hashed noise: the same values on every machine and build.
#pragma once

#include <cstdint>

namespace artgen {

uint32_t Hash(uint32_t a, uint32_t b = 0, uint32_t c = 0);
// Uniform in [0, 1).
float Hash01(uint32_t a, uint32_t b = 0, uint32_t c = 0);
// Smooth value noise in [0, 1) on a lattice of unit cells; seed picks the field.
float ValueNoise(float x, float y, uint32_t seed);
// Sum of octaves, normalised to [0, 1).
float Fbm(float x, float y, uint32_t seed, int octaves);
// Value noise that wraps with the given period in x (for seamless loops).
float ValueNoiseWrapX(float x, float y, int period, uint32_t seed);

// A small linear congruential generator for particle systems.
class Lcg {
public:
    explicit Lcg(uint32_t seed) : state_(seed) {}
    uint32_t Next() {
        state_ = state_ * 1664525u + 1013904223u;
        return state_ >> 8;
    }
    float Uniform() { return float(Next() & 0xFFFFFF) / 16777216.0f; }
    float Range(float lo, float hi) { return lo + (hi - lo) * Uniform(); }

private:
    uint32_t state_;
};

}  // namespace artgen
