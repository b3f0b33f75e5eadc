// Helpers of sound synthesis on float samples.
#pragma once

#include <cmath>

#include "tools/artgen/exact_math.h"
#include <vector>

namespace artgen {

// Scales samples so that the largest magnitude is peak.
void Normalise(std::vector<float>& samples, float peak);

// Attack-then-exponential-decay envelope at time t (seconds).
inline float Envelope(float t, float attack, float decay) {
    if (t < attack) return t / attack;
    return exact::Exp(-(t - attack) / decay);
}

}  // namespace artgen
