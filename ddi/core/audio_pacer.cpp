#include "ddi/core/audio_pacer.h"

#include <algorithm>
#include <cmath>

namespace ddi {

int32_t CAudioPacer::Due(double frameMs, double outputClock, double elapsedMs) {
    double due;
    if (frameMs > 0.0 || outputClock < 0.0) {
        const double ms = frameMs > 0.0 ? std::min(frameMs, 10000.0) : std::clamp(elapsedMs, 0.0, 250.0);
        m_carry += ms * m_rate / 1000.0;
        due = std::floor(m_carry);
        m_carry -= due;
    } else {
        const double target = outputClock + m_lead;
        const double cap = 0.25 * m_rate;
        // Behind by more than the cap: the output ran dry meanwhile; start afresh at its clock.
        if (target - m_produced > cap + m_lead) m_produced = outputClock;
        due = std::clamp(std::floor(target - m_produced), 0.0, cap);
    }
    m_produced += due;
    return static_cast<int32_t>(due);
}

}  // namespace ddi
