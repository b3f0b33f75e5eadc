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

}  // namespace artgen
