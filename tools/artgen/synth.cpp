/*
 * Scales samples in place by peak over the largest magnitude; silent or empty input returns
 * unchanged, avoiding a division by zero.
 */
#include "tools/artgen/synth.h"

namespace artgen {

void Normalise(std::vector<float>& samples, float peak) {
    float most = 0;
    for (float s : samples) most = std::fmax(most, std::fabs(s));
    if (most <= 0) return;
    for (float& s : samples) s *= peak / most;
}

}  // namespace artgen
