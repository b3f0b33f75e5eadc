// State-variable band-pass with resonance q (higher is narrower).
#pragma once

#include <cmath>

#include "tools/artgen/exact_math.h"

namespace artgen {

class BandPass {
public:
    BandPass(float centre, float q, float rate) { Set(centre, q, rate); }
    // Leaves low_ and band_ alone, so the filter can be retuned between samples. q and rate must
    // not be zero.
    void Set(float centre, float q, float rate) {
        // Caps the centre at a fifth of the rate, so f_ stays below about 1.18.
        f_ = 2.0f * exact::Sin(3.14159265f * std::fmin(centre, rate * 0.2f) / rate);
        damp_ = 1.0f / q;
    }
    float operator()(float in) {
        low_ += f_ * band_;
        const float high = in - low_ - damp_ * band_;
        band_ += f_ * high;
        return band_;
    }

private:
    float f_ = 0, damp_ = 1, low_ = 0, band_ = 0;
};

}  // namespace artgen
