// One-pole low-pass: cutoff in Hz.
#pragma once

#include <cmath>

#include "tools/artgen/exact_math.h"

namespace artgen {

// Moves a stored state by the fraction k_ towards each input, starting from 0; SetCutoff changes
// the fraction but keeps the state, so a sweep stays continuous.
class LowPass {
public:
    LowPass(float cutoff, float rate) : k_(1.0f - exact::Exp(-2.0f * 3.14159265f * cutoff / rate)) {}
    void SetCutoff(float cutoff, float rate) { k_ = 1.0f - exact::Exp(-2.0f * 3.14159265f * cutoff / rate); }
    float operator()(float in) { return state_ += k_ * (in - state_); }

private:
    float k_;
    float state_ = 0;
};

}  // namespace artgen
