// Small building blocks of sound synthesis: filters, oscillators and envelopes on float samples.
#pragma once

#include <cmath>
#include <vector>

#include "tools/artgen/noise.h"

namespace artgen {

// One-pole low-pass: cutoff in Hz.
class LowPass {
public:
    LowPass(float cutoff, float rate) : k_(1.0f - std::exp(-2.0f * 3.14159265f * cutoff / rate)) {}
    void SetCutoff(float cutoff, float rate) { k_ = 1.0f - std::exp(-2.0f * 3.14159265f * cutoff / rate); }
    float operator()(float in) { return state_ += k_ * (in - state_); }

private:
    float k_;
    float state_ = 0;
};

// State-variable band-pass with resonance q (higher is narrower).
class BandPass {
public:
    BandPass(float centre, float q, float rate) { Set(centre, q, rate); }
    void Set(float centre, float q, float rate) {
        f_ = 2.0f * std::sin(3.14159265f * std::fmin(centre, rate * 0.2f) / rate);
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

// White noise in [-1, 1].
class Noise {
public:
    explicit Noise(uint32_t seed) : rng_(seed) {}
    float operator()() { return rng_.Uniform() * 2.0f - 1.0f; }

private:
    Lcg rng_;
};

// Scales samples so that the largest magnitude is peak.
void Normalise(std::vector<float>& samples, float peak);

// Attack-then-exponential-decay envelope at time t (seconds).
inline float Envelope(float t, float attack, float decay) {
    if (t < attack) return t / attack;
    return std::exp(-(t - attack) / decay);
}

}  // namespace artgen
