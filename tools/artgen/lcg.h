// A small linear congruential generator for particle systems and noise.
#pragma once

#include <cstdint>

namespace artgen {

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
