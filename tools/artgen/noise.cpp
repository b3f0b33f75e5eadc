/*
 * Builds smooth pseudo-random fields from an integer hash. Hash01 turns the hash into a fraction,
 * ValueNoise blends the fractions at the four corners of a cell, and Fbm sums ValueNoise at
 * doubling frequency and halving weight. No state is kept, so the order of calls does not matter.
 */
#include "tools/artgen/noise.h"

#include <cmath>

namespace artgen {

uint32_t Hash(uint32_t a, uint32_t b, uint32_t c) {
    uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u ^ (c + 0x165667B1u) * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return h;
}

// A float holds 24 bits exactly, so the largest result is 16777215/16777216, still below 1.
float Hash01(uint32_t a, uint32_t b, uint32_t c) { return float(Hash(a, b, c) & 0xFFFFFF) / 16777216.0f; }

namespace {

float Fade(float t) { return t * t * (3.0f - 2.0f * t); }

float Lattice(int x, int y, uint32_t seed) { return Hash01(uint32_t(x), uint32_t(y), seed); }

}  // namespace

float ValueNoise(float x, float y, uint32_t seed) {
    // floor rounds down below zero too, where a plain cast would not: x = -0.25 gives cell -1 and
    // offset 0.75.
    const float fx = std::floor(x), fy = std::floor(y);
    const int ix = int(fx), iy = int(fy);
    const float tx = Fade(x - fx), ty = Fade(y - fy);
    const float a = Lattice(ix, iy, seed), b = Lattice(ix + 1, iy, seed);
    const float c = Lattice(ix, iy + 1, seed), d = Lattice(ix + 1, iy + 1, seed);
    return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

float Fbm(float x, float y, uint32_t seed, int octaves) {
    float sum = 0, weight = 0, amp = 1;
    for (int i = 0; i < octaves; ++i) {
        sum += ValueNoise(x, y, seed + uint32_t(i) * 101u) * amp;
        weight += amp;
        amp *= 0.5f;
        x *= 2.0f;
        y *= 2.0f;
    }
    return sum / weight;
}

}  // namespace artgen
