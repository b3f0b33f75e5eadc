// The game's one pseudo-random generator: state = state * 214013 + 2531011 (32-bit unsigned),
// rand() = (state >> 16) & 0x7FFF. The state is 1 until the first srand, as the C library's is.
// Callers take csg::rand() % N in the order their algorithm gives.
#pragma once

#include <cstdint>

namespace csg {

void srand(uint32_t seed);
int rand();

}  // namespace csg
