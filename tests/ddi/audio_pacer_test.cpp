// The pacing of a fed sound device (the browser's): how much mix each presented frame asks for.
#include <gtest/gtest.h>

#include <cstdint>

#include "ddi/core/audio_pacer.h"

namespace {

constexpr int32_t kRate = 44100;

// With a virtual clock every frame asks for its own time, fractions carried, whatever the output
// does: over many frames exactly the clock's samples, as the in-memory device mixes them.
TEST(AudioPacerTest, VirtualClockMixesEachFramesTimeWithTheFractionsCarried) {
    struct Case {
        double frameMs;
        int frames;
        int64_t total;
    };
    for (const Case& c : {Case{10.0, 100, 44100}, Case{16.7, 3, 2209}, Case{50.0, 20, 44100}, Case{0.01, 1000, 441}}) {
        SCOPED_TRACE(c.frameMs);
        ddi::CAudioPacer pacer(kRate, 80.0);
        int64_t total = 0;
        for (int i = 0; i < c.frames; ++i) total += pacer.Due(c.frameMs, i % 2 == 0 ? 123.0 : -1.0, 999.0);
        EXPECT_EQ(total, c.total);
    }
    // A frame longer than any sound mixes at most 10 s.
    ddi::CAudioPacer pacer(kRate, 80.0);
    EXPECT_EQ(pacer.Due(60000.0, -1.0, 0.0), 10 * kRate);
}

// A live output is kept its lead ahead of its clock: the first frame fills the lead, later ones
// what the clock used, nothing while the lead is full.
TEST(AudioPacerTest, LiveOutputIsKeptItsLeadAheadOfItsClock) {
    ddi::CAudioPacer pacer(kRate, 80.0);
    const int32_t lead = 80 * kRate / 1000;
    EXPECT_EQ(pacer.Due(0.0, 0.0, 0.0), lead);
    EXPECT_EQ(pacer.Due(0.0, 0.0, 16.0), 0);
    EXPECT_EQ(pacer.Due(0.0, 735.0, 16.0), 735);
    EXPECT_EQ(pacer.Produced(), 735.0 + lead);
    // A clock that went back (a new output) never asks for less than nothing.
    EXPECT_EQ(pacer.Due(0.0, 10.0, 16.0), 0);
}

// After a stall longer than the cap (a hidden page) the gap is skipped, not played late in a burst.
TEST(AudioPacerTest, AStalledOutputStartsAfreshAtItsClock) {
    ddi::CAudioPacer pacer(kRate, 80.0);
    const int32_t lead = 80 * kRate / 1000;
    pacer.Due(0.0, 0.0, 0.0);
    const double later = 5.0 * kRate;
    EXPECT_EQ(pacer.Due(0.0, later, 5000.0), lead);
    EXPECT_EQ(pacer.Produced(), later + lead);
}

// Without an output the mix follows the real time, at most 250 ms a frame, never backwards.
TEST(AudioPacerTest, WithoutAnOutputTheRealTimeIsMixedCapped) {
    ddi::CAudioPacer pacer(kRate, 80.0);
    EXPECT_EQ(pacer.Due(0.0, -1.0, 100.0), 4410);
    EXPECT_EQ(pacer.Due(0.0, -1.0, 2000.0), kRate / 4);
    EXPECT_EQ(pacer.Due(0.0, -1.0, -5.0), 0);
}

}  // namespace
