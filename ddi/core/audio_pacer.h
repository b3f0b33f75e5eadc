// How many samples of mix a device that is fed (rather than pulling) needs at each presented frame.
// With a virtual clock: exactly the frame's time (at most 10 s), as the in-memory device mixes, the
// fractions carried over. With a live output: enough to keep it `leadMs` ahead of its own clock;
// after a long stall (a hidden page) the gap is skipped rather than played late. Without an output:
// the real time elapsed (at most 250 ms), so copies still end as they would live.
#pragma once

#include <cstdint>

namespace ddi {

class CAudioPacer {
public:
    CAudioPacer(int32_t rate, double leadMs) : m_rate(rate), m_lead(leadMs * rate / 1000.0) {}

    // frameMs: the virtual clock's frame time, 0 for the live clock. outputClock: samples the
    // output has played since it opened, negative when there is none. elapsedMs: real time since
    // the previous call.
    int32_t Due(double frameMs, double outputClock, double elapsedMs);

    double Produced() const { return m_produced; }

private:
    int32_t m_rate;
    double m_lead;
    double m_produced = 0.0;
    double m_carry = 0.0;
};

}  // namespace ddi
