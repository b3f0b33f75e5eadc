// White noise in [-1, 1].
#pragma once

#include <cstdint>

#include "tools/artgen/lcg.h"

namespace artgen {

// Doubles each draw of its own generator and subtracts 1, so 0 becomes -1 and 0.5 becomes 0.
class WhiteNoise {
public:
    explicit WhiteNoise(uint32_t seed) : rng_(seed) {}
    float operator()() { return rng_.Uniform() * 2.0f - 1.0f; }

private:
    Lcg rng_;
};

}  // namespace artgen
