// The sound calls on the headless device, checked on the mixed output samples.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "control/options.h"
#include "ddi/ddi.h"
#include "ddi/ddi_test.h"
#include "ddi/mixer.h"
#include "res/resources.h"
#include "common/globals.h"
#include "tests/support/media_files.h"
#include "tests/support/headless_display.h"

namespace {

// Plays small generated waves and judges the sound library by the samples and counts it gives
// back. Load registers a wave in memory and loads it, SDI_Play starts copies, and Mix pulls
// output, so what is still playing depends on how many frames a test has pulled. The clock tests
// let a flip pass the time instead, while the limiter and advance tests use ddi::CMixer directly.
// A fade lasts 44100 * 3 / 1000 = 132 frames after integer division.
constexpr int32_t kRamp = 44100 * 3 / 1000;  // frames of the start and stop fades

std::vector<int16_t> Mix(int32_t frames) {
    // The -1 fill makes a frame that the mixer skipped show up as non-zero where silence is
    // expected.
    std::vector<int16_t> out(static_cast<size_t>(frames), -1);
    EXPECT_EQ(DDIExt_MixForTest(out.data(), frames), frames);
    return out;
}

HSDISOUND Load(const std::string& name, std::vector<uint8_t> file, int32_t copies) {
    res::AddForTest(res::Kind::Wave, name, std::move(file));
    HSDISOUND sound = 0;
    EXPECT_EQ(SDI_LoadWav(name.c_str(), copies, &sound), DDI_OK);
    return sound;
}

// Half-scale constant sound of `count` samples.
std::vector<uint8_t> HalfScale(int rate, int bits, size_t count) {
    // 8-bit samples are unsigned around 128, so 192 is (192 - 128) / 128 = 0.5; 16-bit samples are
    // signed, so 16384 / 32768 = 0.5 too.
    return media_files::Wave(rate, bits, std::vector<int32_t>(count, bits == 8 ? 192 : 16384));
}

// Level of one half-scale copy in the mix: 0.5 * kMixGain of full scale.
const int32_t kHalfLevel = static_cast<int32_t>(std::lrint(0.5 * kMixGain * 32767));

class MixerTest : public ::testing::Test {
protected:
    CHeadlessDisplay display;
};

TEST_F(MixerTest, EachFormatPlaysAtItsLevelForItsLengthThenFrees) {
    const struct { int rate, bits; } formats[] = {{11025, 8}, {22050, 8}, {11025, 16}, {22050, 16}};
    ASSERT_EQ(DDIExt_AudioRate(), 44100);
    for (const auto& f : formats) {
        SCOPED_TRACE(std::to_string(f.bits) + " bits at " + std::to_string(f.rate));
        const HSDISOUND sound = Load("TONE", HalfScale(f.rate, f.bits, 1000), 1);
        // 1000 samples last 4000 output frames at 11025 Hz and 2000 at 22050 Hz. Frames length - 1
        // and length go unchecked below, which leaves a little room for where the ending lands;
        // until then the level must be full, so a natural ending gets no 132-frame fade.
        const int32_t length = 1000 * 44100 / f.rate;
        ASSERT_EQ(SDI_Play(sound, 0), DDI_OK);
        EXPECT_EQ(DDIExt_PlayingCopies(sound), 1);
        const std::vector<int16_t> out = Mix(length + 100);
        EXPECT_EQ(out[0], 0);  // fades in, no click
        EXPECT_NEAR(out[kRamp / 2], kHalfLevel / 2, 40);
        for (int32_t i = kRamp; i < length - 1; ++i) ASSERT_NEAR(out[i], kHalfLevel, 1) << i;
        for (int32_t i = length + 1; i < length + 100; ++i) ASSERT_EQ(out[i], 0) << i;
        EXPECT_EQ(DDIExt_PlayingCopies(sound), 0);
        HSDISOUND released = sound;
        EXPECT_EQ(SDI_ReleaseSound(&released), DDI_OK);
        EXPECT_EQ(released, 0u);
    }
}

TEST_F(MixerTest, ResamplesByLinearInterpolation) {
    std::vector<int32_t> rampUp(300);
    // At 22050 Hz each output frame moves half a sample, so frame 201 sits at 100.5 and reads
    // 10050, halfway between 10000 and 10100. The frames checked lie past the start fade, and the
    // top value, 29900, fits 16 bits.
    for (int i = 0; i < 300; ++i) rampUp[i] = 100 * i;
    const HSDISOUND sound = Load("RISE", media_files::Wave(22050, 16, rampUp), 1);
    ASSERT_EQ(SDI_Play(sound, 0), DDI_OK);
    const std::vector<int16_t> out = Mix(400);
    // Frame f sits at source position f / 2: 50 f between two samples 100 apart.
    for (int32_t f : {201, 202, 333}) EXPECT_NEAR(out[f], 50.0 * f / 32768.0 * kMixGain * 32767, 1.0) << f;
}

TEST_F(MixerTest, CopiesLimitHowManySoundAtOnce) {
    const HSDISOUND sound = Load("BOOM", HalfScale(22050, 16, 2000), 2);
    const int64_t starts = DDIExt_StartCount();
    // The third play finds no free copy: it still returns DDI_OK but starts nothing, so the start
    // count rises by 2. Both copies start before any mixing, so their fades coincide and their
    // levels add.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(SDI_Play(sound, 0), DDI_OK);
    EXPECT_EQ(DDIExt_PlayingCopies(sound), 2);
    EXPECT_EQ(DDIExt_StartCount(), starts + 2);
    const std::vector<int16_t> out = Mix(kRamp + 10);
    EXPECT_NEAR(out[kRamp + 5], 2 * kHalfLevel, 2);
}

TEST_F(MixerTest, LoopingRunsOnUntilStoppedAndStopFadesOut) {
    const HSDISOUND sound = Load("HUM", HalfScale(22050, 16, 100), 1);
    ASSERT_EQ(SDI_Play(sound, 1), DDI_OK);
    const std::vector<int16_t> playing = Mix(2000);  // ten times the sound's length
    EXPECT_NEAR(playing[1999], kHalfLevel, 1);
    EXPECT_EQ(DDIExt_PlayingCopies(sound), 1);
    ASSERT_EQ(SDI_Stop(sound), DDI_OK);
    // A stopped copy leaves the playing count at once, though its fade is still to be mixed: the
    // next 132 frames fall from full level to zero, with about half left at frame 66.
    EXPECT_EQ(DDIExt_PlayingCopies(sound), 0);
    const std::vector<int16_t> stopping = Mix(kRamp + 20);
    EXPECT_GT(stopping[0], kHalfLevel * 9 / 10);  // no click at the stop
    EXPECT_LT(stopping[kRamp / 2], kHalfLevel * 6 / 10);
    for (int32_t i = kRamp; i < kRamp + 20; ++i) ASSERT_EQ(stopping[i], 0) << i;
}

TEST_F(MixerTest, AStoppedCopyIsFreeAtOnce) {
    const HSDISOUND sound = Load("BEEP", HalfScale(11025, 8, 5000), 1);
    const int64_t starts = DDIExt_StartCount();
    SDI_Play(sound, 0);
    SDI_Stop(sound);
    // No frame has been mixed since the stop, so the single copy must be free without waiting for
    // its fade to run out.
    SDI_Play(sound, 0);
    EXPECT_EQ(DDIExt_StartCount(), starts + 2);
    EXPECT_EQ(DDIExt_PlayingCopies(sound), 1);
}

TEST_F(MixerTest, ManyLoudCopiesSaturateWithoutWrapping) {
    const HSDISOUND sound = Load("LOUD", media_files::Wave(22050, 16, std::vector<int32_t>(4000, 32767)), 16);
    for (int i = 0; i < 16; ++i) SDI_Play(sound, 0);
    const std::vector<int16_t> out = Mix(4000);
    // Sixteen full-scale copies sum far above 16 bits, and a wrapped sum could turn negative.
    // Frame 0 is left out because the fade starts from zero.
    for (int32_t i = 1; i < 4000; ++i) ASSERT_GT(out[i], 0) << i;
    EXPECT_GT(*std::min_element(out.begin() + kRamp, out.end()), 30000);
}

TEST(MixerLimiter, PassesQuietSamplesAndBendsLoudOnesBelowFullScale) {
    const struct {
        float in, low, high;
    } cases[] = {{0.0f, 0.0f, 0.0f},    {0.3f, 0.3f, 0.3f},     {-0.5f, -0.5f, -0.5f},
                 {0.75f, 0.70f, 0.74f}, {-4.0f, -1.0f, -0.99f}, {1000.0f, 0.99f, 1.0f}};
    for (const auto& c : cases) {
        EXPECT_GE(ddi::CMixer::Limit(c.in), c.low) << c.in;
        EXPECT_LE(ddi::CMixer::Limit(c.in), c.high) << c.in;
    }
    EXPECT_LT(ddi::CMixer::Limit(1.0f), ddi::CMixer::Limit(1.5f));
}

TEST_F(MixerTest, ZeroHandleDoesNothing) {
    const int64_t starts = DDIExt_StartCount();
    HSDISOUND zero = 0;
    EXPECT_EQ(SDI_Play(0, 0), 0);
    EXPECT_EQ(SDI_Stop(0), 0);
    EXPECT_EQ(SDI_ReleaseSound(&zero), 0);
    EXPECT_EQ(DDIExt_StartCount(), starts);
    const std::vector<int16_t> out = Mix(100);
    EXPECT_EQ(std::count(out.begin(), out.end(), 0), 100);
}

TEST_F(MixerTest, DamagedWavesFailToLoad) {
    const std::vector<uint8_t> good = HalfScale(22050, 16, 10);
    // Each patch alters one header field of a good file: 20 is the format tag, 22 the channels, 24
    // the rate, 34 the bits, 40 the data size. A format chunk size of 0xFFFFFFF0, added to the
    // chunk's start at 20, would wrap to 4 in 32 bits and look as if it fitted.
    auto with = [&](size_t at, uint32_t value, int bytes) { return media_files::Patched(good, at, value, bytes); };
    const struct {
        const char* name;
        std::vector<uint8_t> file;
    } cases[] = {
        {"empty", {}},
        {"not RIFF", with(0, 0x46464952u + 1, 4)},
        {"not PCM", with(20, 3, 2)},
        {"stereo", with(22, 2, 2)},
        {"24 bits", with(34, 24, 2)},
        {"no rate", with(24, 0, 4)},
        {"data longer than the file", with(40, 1000, 4)},
        {"format chunk longer than the file", with(16, 0xFFFFFFF0u, 4)},
        {"no data chunk", std::vector<uint8_t>(good.begin(), good.begin() + 36)},
        {"data before format",
         [&] {
             auto v = good;
             // Renames the format chunk's id at byte 12, so a data chunk comes before any format
             // is known.
             std::copy_n("data", 4, v.begin() + 12);
             return v;
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        res::AddForTest(res::Kind::Wave, "BROKEN", c.file);
        // Starts non-zero so that the check below proves a failed load stores 0 instead of leaving
        // the variable alone.
        HSDISOUND sound = 5;
        EXPECT_NE(SDI_LoadWav("BROKEN", 1, &sound), DDI_OK);
        EXPECT_EQ(sound, 0u);
    }
    HSDISOUND sound = 5;
    EXPECT_NE(SDI_LoadWav("NO SUCH SOUND", 1, &sound), DDI_OK);
    EXPECT_EQ(sound, 0u);
}

TEST(MixerClock, FlipLetsTheFramesTimePassOnTheHeadlessDevice) {
    const struct {
        double frameMs;
        int32_t samples;  // at 22050 Hz
        int32_t playingAfterOneFlip;
    } cases[] = {
        {100.0, 1000, 0},    // 45 ms
        {100.0, 4410, 1},    // 200 ms
        {1000.0, 11025, 0},  // 500 ms: a long virtual frame is not cut to 250 ms
        {1000.0, 33075, 1},  // 1.5 s
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.samples);
        control::Options options;
        options.frameMs = c.frameMs;
        CHeadlessDisplay display(options);
        const HSDISOUND sound = Load("SHORT", HalfScale(22050, 16, c.samples), 1);
        SDI_Play(sound, 0);
        EXPECT_EQ(DDIDevice_Flip(g_device, 1), DDI_OK);
        EXPECT_EQ(DDIExt_PlayingCopies(sound), c.playingAfterOneFlip);
        // Frees the only copy in the cases where it still plays; otherwise the looping start would
        // find none free and the last check would watch the old one.
        SDI_Stop(sound);
        SDI_Play(sound, 1);
        EXPECT_EQ(DDIDevice_Flip(g_device, 1), DDI_OK);
        EXPECT_EQ(DDIExt_PlayingCopies(sound), 1) << "a looping copy plays on";
    }
}

double g_recordedMs = 0.0;
double RecordedMs() { return g_recordedMs; }

TEST(MixerClock, AReplayedFramesRecordedTimePassesOnTheHeadlessDeviceNotTheClock) {
    // At 1000 ms per virtual frame the 200 ms sound would end in every case, so the 0 and 150 ms
    // rows show that the recorded time is used, and that a recorded 0 counts as a real value.
    const struct {
        double recordedMs;
        int32_t playingAfterOneFlip;  // a 200 ms sound
    } cases[] = {{0.0, 1}, {150.0, 1}, {250.0, 0}, {600.0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.recordedMs);
        CHeadlessDisplay display;
        DDI_ShutDown();
        DDISETTINGS settings;
        settings.headless = true;
        settings.frameMs = 1000.0;  // the recorded time wins over the virtual clock
        settings.frameTime = &RecordedMs;
        DDI_Configure(settings);
        DXI_Initialise(nullptr, nullptr);
        ASSERT_EQ(DDIDevice_SetupFullScreen(640, 480, 16, g_device), DDI_OK);
        ASSERT_EQ(SDI_Initialise(0), DDI_OK);
        const HSDISOUND sound = Load("SHORT", HalfScale(22050, 16, 4410), 1);
        g_recordedMs = c.recordedMs;
        SDI_Play(sound, 0);
        EXPECT_EQ(DDIDevice_Flip(g_device, 1), DDI_OK);
        EXPECT_EQ(DDIExt_PlayingCopies(sound), c.playingAfterOneFlip);
    }
}

// Time that passes unheard (Advance, the headless device's frames) leaves every copy where Mix
// would: the same copies playing after each step and the same samples whenever both are mixed
// again, over starts, loops, stops and endings at the rates whose steps are exact (11025, 22050,
// 44100 Hz) and others, including a one-sample sound and endings on a step's last frame.
TEST(MixerAdvance, LeavesEveryCopyWhereMixingTheSameTimeWould) {
    const struct {
        int32_t rate;
        size_t length;
    } sounds[] = {{11025, 1000}, {22050, 441}, {44100, 133}, {48000, 977}, {8000, 50}, {22050, 1}, {11025, 30000}};
    ddi::CMixer heard(44100), unheard(44100);
    std::vector<uint32_t> handles;
    for (const auto& s : sounds) {
        auto make = [s] {
            std::vector<float> v(s.length);
            for (size_t i = 0; i < v.size(); ++i) v[i] = std::sin(0.37f * static_cast<float>(i)) * 0.6f;
            return v;
        };
        handles.push_back(heard.Load(s.rate, make, "S", 3));
        ASSERT_EQ(unheard.Load(s.rate, make, "S", 3), handles.back());
    }
    // 132 is one whole fade, 133 ends the 44100 Hz sound exactly on a step, and 123457 outlasts
    // the longest sound, whose 30000 samples at 11025 Hz take 120000 frames. 0 checks that no time
    // changes nothing.
    const int32_t chunks[] = {0, 1, 7, 132, 133, 264, 441, 1000, 4096, 44100, 123457};
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t n) {
        // The fixed seed and unsigned wrap-around give the same sequence on each run, so a failing
        // step can be repeated. The low bits of such a generator repeat quickly, hence the shift.
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    std::vector<int16_t> a(64), b(64);
    for (int step = 0; step < 400; ++step) {
        SCOPED_TRACE(step);
        const uint32_t sound = handles[next(static_cast<uint32_t>(handles.size()))];
        switch (next(4)) {
            case 0:
                heard.Play(sound, false);
                unheard.Play(sound, false);
                break;
            case 1:
                heard.Play(sound, true);
                unheard.Play(sound, true);
                break;
            case 2:
                heard.Stop(sound);
                unheard.Stop(sound);
                break;
            default: break;
        }
        const int32_t frames = chunks[next(std::size(chunks))];
        std::vector<int16_t> out(static_cast<size_t>(frames));
        heard.Mix(out.data(), frames);
        unheard.Advance(frames);
        for (uint32_t h : handles) ASSERT_EQ(heard.PlayingCopies(h), unheard.PlayingCopies(h)) << h;
        // Both mix the same 64 frames, so they stay in step while their output is compared sample
        // for sample. Doing this only on each fifth step lets several Advance calls follow one
        // another first.
        if (step % 5 == 0) {
            heard.Mix(a.data(), 64);
            unheard.Mix(b.data(), 64);
            ASSERT_EQ(a, b);
        }
    }
}

TEST(MixerNoDevice, SoundCallsAreSilentNoOpsWithoutInitialise) {
    CHeadlessDisplay display;
    DDI_ShutDown();  // no sound device from here on
    res::AddForTest(res::Kind::Wave, "QUIET", HalfScale(22050, 16, 100));
    HSDISOUND sound = 3;
    EXPECT_NE(SDI_LoadWav("QUIET", 1, &sound), DDI_OK);
    EXPECT_EQ(sound, 0u);
    EXPECT_EQ(SDI_Play(sound, 0), 0);
    EXPECT_EQ(DDIExt_StartCount(), 0);
    int16_t sample = 0;
    // No frames are reported as mixed, so the Mix helper, which expects the full count, can't be
    // used here.
    EXPECT_EQ(DDIExt_MixForTest(&sample, 1), 0);
}

}  // namespace
