// The generated pictures and sounds keep the promises the game relies on.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "res/resources.h"
#include "tests/res/media_reader.h"

namespace {

using res_test::Image;
using res_test::Sound;

// A missing or undecodable picture is recorded as a failure and an empty Image is returned, so the
// test goes on. Where a test then asserts the size, it stops there before it reads a pixel.
Image Picture(const std::string& name) {
    const res::Resource* r = res::Find(res::Kind::Bitmap, name.c_str());
    if (!r) ADD_FAILURE() << name << " missing";
    auto img = r ? res_test::ReadBmp(r->data, r->size) : std::nullopt;
    if (r && !img) ADD_FAILURE() << name << " does not decode";
    return img.value_or(Image{});
}

Sound Wave(const std::string& name) {
    const res::Resource* r = res::Find(res::Kind::Wave, name.c_str());
    if (!r) ADD_FAILURE() << name << " missing";
    auto snd = r ? res_test::ReadWave(r->data, r->size) : std::nullopt;
    if (r && !snd) ADD_FAILURE() << name << " does not decode";
    return snd.value_or(Sound{});
}

int Red(uint32_t c) { return int(c >> 16 & 255); }
int Green(uint32_t c) { return int(c >> 8 & 255); }
int Blue(uint32_t c) { return int(c & 255); }

// Colour 0 is the transparent one, and on a 16-bit screen a very dark colour such as 0x010101
// becomes 0 as well. A pixel of another index that does so would turn into a hole in the picture.
TEST(Pictures, OnlyColourZeroTurnsIntoTransparentBlack) {
    for (const res::Resource& r : res::All()) {
        if (r.kind != res::Kind::Bitmap || std::string(r.name).rfind("TEST_", 0) == 0) continue;
        const auto img = res_test::ReadBmp(r.data, r.size);
        ASSERT_TRUE(img) << r.name;
        // Pictures without a palette have no colour 0 to check.
        if (img->bits != 8) continue;
        int vanishing = 0;
        for (size_t i = 0; i < img->rgb.size(); ++i) {
            if (img->index[i] != 0 && res_test::To565(img->rgb[i]) == 0) ++vanishing;
            if (img->index[i] == 0) {
                ASSERT_EQ(img->rgb[i], 0u) << r.name << " colour 0 is not black";
            }
        }
        EXPECT_EQ(vanishing, 0) << r.name << ": pixels that would turn transparent";
    }
}

// The font is one row of 96 cells of 16 x 16, starting at the space, so character c is cell c -
// 32: 'A' is cell 33, at x = 528.
TEST(Font, CellsKeepRowAndColumnZeroBlackAndEveryPrintableCharacterDraws) {
    const Image font = Picture("Font");
    ASSERT_EQ(font.width, 1536);
    ASSERT_EQ(font.height, 16);
    for (int k = 0; k < 96; ++k) {
        for (int i = 0; i < 16; ++i) {
            EXPECT_EQ(font.At(16 * k + i, 0), 0u) << "cell " << k << " row 0";
            EXPECT_EQ(font.At(16 * k, i), 0u) << "cell " << k << " column 0";
        }
        int drawn = 0;
        for (int y = 1; y < 16; ++y) {
            for (int x = 1; x < 16; ++x) drawn += res_test::To565(font.At(16 * k + x, y)) != 0;
        }
        const int code = 32 + k;
        if (code == 32) {
            EXPECT_EQ(drawn, 0) << "space";
        } else if (code <= 122) {
            // The five cells after 'z' may be empty; they are checked for their black row and
            // column alone.
            EXPECT_GT(drawn, 0) << "character " << char(code);
        }
    }
}

TEST(Font, GlyphsAreLighterAtTheTopThanAtTheBottom) {
    const Image font = Picture("Font");
    const int k = 'H' - 32;
    auto rowGreen = [&](int y) {
        int most = 0;
        for (int x = 1; x < 16; ++x) most = std::max(most, Green(font.At(16 * k + x, y)));
        return most;
    };
    // Looks for the first row in which the H has any green, so the check doesn't depend on how
    // high the letter starts.
    int top = 0;
    for (int y = 1; y < 16 && top == 0; ++y) top = rowGreen(y);
    EXPECT_GT(top, rowGreen(11) + 40);
}

// Brightness-weighted centre of the exhaust (hot, warm pixels) relative to the middle.
TEST(Missiles, EachPointsItsWayWithTheExhaustBehind) {
    // The 36 pictures are 10 degrees apart, clockwise from straight up.
    constexpr double kPi = 3.14159265358979;
    for (int k = 0; k < 36; ++k) {
        const Image m = Picture("Missile" + std::to_string(k));
        ASSERT_EQ(m.width, 32);
        double sx = 0, sy = 0, weight = 0, ox = 0, oy = 0, count = 0;
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) {
                const uint32_t c = m.At(x, y);
                if (c == 0) continue;
                // A plain mean over all pixels that aren't black, used below to check that the
                // whole missile sits near the middle of its picture. The 0.5 takes the centre of a
                // pixel, not its corner.
                ox += x + 0.5, oy += y + 0.5, ++count;
                if (Red(c) >= 240 && Green(c) >= 150) {
                    const double w = Red(c) + Green(c) + Blue(c);
                    sx += (x + 0.5 - 16.0) * w, sy += (y + 0.5 - 16.0) * w, weight += w;
                }
            }
        }
        ASSERT_GT(weight, 0) << "Missile" << k << " has no exhaust";
        // With y growing downwards a heading points along (sin, -cos). Missile0 flies up, so its
        // exhaust must have a positive ey; Missile9 flies right, so its exhaust must have a
        // negative ex.
        const double heading = k * 10.0 * kPi / 180.0;
        const double ex = sx / weight, ey = sy / weight;
        // the exhaust lies behind: along -(sin, -cos) of the heading
        const double along = -(ex * std::sin(heading) - ey * std::cos(heading));
        // How far the exhaust is off the line of flight, to either side; for Missile0 that is
        // simply ex without its sign.
        const double across = std::fabs(ex * std::cos(heading) + ey * std::sin(heading));
        EXPECT_GT(along, 6.0) << "Missile" << k;
        EXPECT_LT(across, 1.5) << "Missile" << k;
        EXPECT_NEAR(ox / count, 16.0, 3.0) << "Missile" << k;
        EXPECT_NEAR(oy / count, 16.0, 3.0) << "Missile" << k;
    }
}

TEST(Explosions, EveryFrameFillsItsCircleAndNothingBeyond) {
    for (int k = 1; k <= 30; ++k) {
        const Image e = Picture("EXPLOSION" + std::to_string(k));
        ASSERT_EQ(e.width, 128);
        int inside = 0, lit = 0, outside = 0;
        for (int y = 0; y < 128; ++y) {
            for (int x = 0; x < 128; ++x) {
                const double r = std::hypot(x + 0.5 - 64.0, y + 0.5 - 64.0);
                const bool on = res_test::To565(e.At(x, y)) != 0;
                // Pixels between radius 56 and 64 count for neither side, which leaves the edge of
                // the blast free to be ragged.
                if (r <= 56) ++inside, lit += on;
                if (r > 64) outside += on;
            }
        }
        // At least 80 percent lit, in whole numbers to avoid a division.
        EXPECT_GE(lit * 100, inside * 80) << "EXPLOSION" << k;
        EXPECT_EQ(outside, 0) << "EXPLOSION" << k;
    }
}

TEST(Explosions, ConsecutiveFramesDifferAndTheMiddleIsWhiteHot) {
    // Starting with frame 22 compares it with frame 1, so the step from the end back to the start
    // is checked like the others.
    Image previous = Picture("EXPLOSION22");
    for (int k = 1; k <= 22; ++k) {
        const Image e = Picture("EXPLOSION" + std::to_string(k));
        int changed = 0;
        for (size_t i = 0; i < e.rgb.size(); ++i) changed += e.rgb[i] != previous.rgb[i];
        // More than 1638 of the 16384 pixels must change from one frame to the next.
        EXPECT_GT(changed, 128 * 128 / 10) << "EXPLOSION" << k << " churns too little";
        const uint32_t core = e.At(64, 64);
        EXPECT_GE(Red(core) + Green(core) + Blue(core), 600) << "EXPLOSION" << k;
        previous = e;
    }
}

struct SequenceCase {
    const char* base;
    int first, last;
    int size;
};

class FadingTest : public testing::TestWithParam<SequenceCase> {};

// Counts pixels that aren't pure black, before any loss of colour depth, so very dark ones count
// too.
int Lit(const Image& img) {
    int n = 0;
    for (uint32_t c : img.rgb) n += c != 0;
    return n;
}

TEST_P(FadingTest, SequenceFadesOutToAlmostNothing) {
    const SequenceCase& c = GetParam();
    const Image first = Picture(std::string(c.base) + std::to_string(c.first));
    const Image last = Picture(std::string(c.base) + std::to_string(c.last));
    EXPECT_EQ(first.width, c.size);
    EXPECT_GT(Lit(first), 0);
    // The last picture must have less than a fifth of the first one's lit pixels: with 500 at
    // first, at most 99.
    EXPECT_LT(Lit(last) * 5, Lit(first)) << c.base;
}

INSTANTIATE_TEST_SUITE_P(Sequences, FadingTest,
                         testing::Values(SequenceCase{"SMOKE", 3, 9, 32}, SequenceCase{"SMALLEXPLOSION", 3, 12, 64}));

TEST(Stars, RestingStarIsSmallAndTheSparkleGrowsAndFades) {
    std::vector<int> lit;
    for (int k = 0; k <= 8; ++k) lit.push_back(Lit(Picture("star" + std::to_string(k))));
    EXPECT_GT(lit[0], 0);
    EXPECT_LE(lit[0], 9);
    // The index of the first largest count. It must fall in the middle of the sequence, so that
    // the star both grows and shrinks again.
    const int peak = int(std::max_element(lit.begin(), lit.end()) - lit.begin());
    EXPECT_GE(peak, 3);
    EXPECT_LE(peak, 6);
    EXPECT_GT(lit[peak], lit[1]);
    EXPECT_GT(lit[peak], lit[8]);
}

// The picture's 120 rows are screen rows 360 to 479; a column without any lit rim reports 480,
// just below the screen.
TEST(Ground, SkyIsTransparentAndTheTerrainCarriesCitiesAndGunBases) {
    const Image g = Picture("Ground");
    ASSERT_EQ(g.height, 120);
    // The lit rim of the near terrain (the far hills behind it are dimmer), in screen rows.
    auto surface = [&](int x) {
        for (int y = 0; y < 120; ++y) {
            const uint32_t c = g.At(x, y);
            if (Red(c) + Green(c) + Blue(c) >= 260) return 360 + y;
        }
        return 480;
    };
    for (int i = 0; i < 5; ++i) {
        // The five cities are 48 pixels wide and start at x = 100, 200 and so on to 500. The
        // ground under them must be level over the whole width, or a city would float or sink.
        for (int x = 100 + 100 * i; x < 148 + 100 * i; ++x) ASSERT_EQ(surface(x), 468) << "city " << i << " x " << x;
    }
    // Samples the two flat bases, at x 0 to 47 and 592 to 639, at their ends and in between.
    for (int x : {0, 20, 47, 592, 620, 639}) EXPECT_EQ(surface(x), 466) << "gun base x " << x;
    for (int x = 0; x < 640; x += 16) EXPECT_EQ(g.index[size_t(x)], 0) << "sky at x " << x;
    // Begins at picture row 108, two rows below the lit rim, which would itself be too light.
    for (int y = 466 - 360 + 2; y < 120; ++y) {  // the stock numbers are written here
        for (int x : {4, 30, 600, 630}) {
            const uint32_t c = g.At(x, y);
            EXPECT_LT(Red(c) + Green(c) + Blue(c), 200) << "too light under a gun base at " << x << "," << y;
        }
    }
}

TEST(Mouse, CrossHairIsCentredOnPixel16) {
    const Image m = Picture("Mouse");
    EXPECT_NE(m.At(16, 16), 0u);
    // Compares whether the pixels are drawn, not their colours.
    for (int d : {3, 5}) {  // symmetric around the middle pixel
        EXPECT_EQ(m.At(16 - d, 16) != 0, m.At(16 + d, 16) != 0) << d;
        EXPECT_EQ(m.At(16, 16 - d) != 0, m.At(16, 16 + d) != 0) << d;
    }
}

// Silence is 128 in 8-bit wave data, which is unsigned, and 0 in 16-bit data, which is signed.
int Centre(const Sound& s) { return s.bits == 8 ? 128 : 0; }

TEST(Sounds, TenStackedExplosionsStayBelowFullScaleAtMixerGain) {
    const Sound boom = Wave("Explosion");
    ASSERT_EQ(boom.bits, 8);
    ASSERT_FALSE(boom.samples.empty());
    int peak = 0;
    for (int s : boom.samples) {
        // Ten copies at a gain of 0.25, widened to 16 bits, make 640 per step away from 128. A
        // sample may be at most 51 away: 51 gives 32640, 52 would give 33280 and clip. Together
        // with the lower limit below, the peak must lie between 40 and 51.
        const double mixed = 10.0 * 0.25 * double((s - 128) * 256);
        EXPECT_LE(mixed, 32767.0);
        EXPECT_GE(mixed, -32768.0);
        peak = std::max(peak, std::abs(s - 128));
    }
    EXPECT_GE(peak, 40) << "the blast is too quiet";
}

TEST(Sounds, WindLoopsWithoutAClick) {
    const Sound wind = Wave("wind");
    // More than a second of sound; this also stops the test before an empty one is read at its
    // front and back.
    ASSERT_GT(wind.samples.size(), size_t(wind.rate));
    const int first = wind.samples.front() - 128, last = wind.samples.back() - 128;
    double step = 0;
    for (size_t i = 1; i < wind.samples.size(); ++i) step += std::abs(wind.samples[i] - wind.samples[i - 1]);
    step /= double(wind.samples.size() - 1);
    // When the sound loops, the last sample is followed by the first. That jump may be at most
    // twice the average step between neighbours, with a floor of 2 for very quiet sounds.
    EXPECT_LE(std::abs(first - last), std::max(2.0, 2.0 * step));
}

struct SoundCase {
    const char* name;
    double minSeconds, maxSeconds;
};

class SoundTest : public testing::TestWithParam<SoundCase> {};

TEST_P(SoundTest, IsAudibleAndEndsInSilence) {
    const SoundCase& c = GetParam();
    const Sound s = Wave(c.name);
    // Must come before the division by the rate.
    ASSERT_GT(s.rate, 0);
    const double seconds = double(s.samples.size()) / s.rate;
    EXPECT_GE(seconds, c.minSeconds) << c.name;
    EXPECT_LE(seconds, c.maxSeconds) << c.name;
    int peak = 0;
    for (int v : s.samples) peak = std::max(peak, std::abs(v - Centre(s)));
    // The limits scale with the sample size: for 8 bits the peak must be above 42 and the last
    // sample within 6 of silence, for 16 bits above 10922 and within 1638.
    const int full = s.bits == 8 ? 127 : 32767;
    EXPECT_GT(peak, full / 3) << c.name;
    EXPECT_LE(std::abs(s.samples.back() - Centre(s)), full / 20) << c.name << " ends with a click";
}

INSTANTIATE_TEST_SUITE_P(Effects, SoundTest,
                         testing::Values(SoundCase{"Launch", 0.3, 2.0}, SoundCase{"Explosion", 6.0, 8.0},
                                         SoundCase{"Beep", 0.05, 0.5}, SoundCase{"Bonus", 0.02, 0.3},
                                         SoundCase{"BonuscitySound", 0.5, 3.0}, SoundCase{"GameOver", 1.0, 4.0}));

}  // namespace
