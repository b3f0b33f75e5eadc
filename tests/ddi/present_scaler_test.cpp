// Software presenting: where the picture lands in a window, and which source pixel each window pixel
// shows.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "ddi/core/present_scaler.h"

namespace {

using ddi::CPresentScaler;
using ddi::CSurface;

struct LetterboxCase {
    int32_t windowWidth, windowHeight;
    CPresentScaler::Area expected;
};

TEST(PresentScalerTest, LetterboxKeepsTheAspectRatioCentred) {
    const LetterboxCase cases[] = {
        {640, 480, {0, 0, 640, 480}},        // unscaled
        {1280, 960, {0, 0, 1280, 960}},      // exactly twice
        {1920, 1080, {240, 0, 1440, 1080}},  // wide: bars left and right
        {640, 600, {0, 60, 640, 480}},       // tall: bars above and below
        {641, 480, {0, 0, 640, 480}},        // odd extra column: the bar takes it
        {0, 480, {0, 0, 0, 0}},              // minimised
    };
    for (const LetterboxCase& c : cases) {
        const CPresentScaler::Area a = CPresentScaler::Letterbox(640, 480, c.windowWidth, c.windowHeight);
        EXPECT_EQ(a.x, c.expected.x) << c.windowWidth << "x" << c.windowHeight;
        EXPECT_EQ(a.y, c.expected.y) << c.windowWidth << "x" << c.windowHeight;
        EXPECT_EQ(a.width, c.expected.width) << c.windowWidth << "x" << c.windowHeight;
        EXPECT_EQ(a.height, c.expected.height) << c.windowWidth << "x" << c.windowHeight;
    }
}

TEST(PresentScalerTest, WidensEachChannelByBitReplication) {
    EXPECT_EQ(CPresentScaler::Widen(0x0000), 0xFF000000u);
    EXPECT_EQ(CPresentScaler::Widen(0xFFFF), 0xFFFFFFFFu);
    EXPECT_EQ(CPresentScaler::Widen(0xF800), 0xFFFF0000u);
    EXPECT_EQ(CPresentScaler::Widen(0x07E0), 0xFF00FF00u);
    EXPECT_EQ(CPresentScaler::Widen(0x001F), 0xFF0000FFu);
    EXPECT_EQ(CPresentScaler::Widen(0x8410), 0xFF848284u);  // 10000 100000 10000
}

// A 4 x 2 picture whose pixel (x, y) is 1 + x + 4 y, so every pixel tells where it came from.
CSurface Numbered() {
    CSurface s(4, 2, false);
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 4; ++x) s.Row(y)[x] = static_cast<uint16_t>(1 + x + 4 * y);
    return s;
}

TEST(PresentScalerTest, ScalesNearestIntoTheBoxAndBlackensTheBars) {
    const CSurface picture = Numbered();
    // 10 x 4 window with a pitch of 12: box 8 x 4 at (1, 0), each source pixel 2 x 2.
    const int32_t pitch = 12;
    std::vector<uint16_t> window(static_cast<size_t>(pitch) * 4, 0xABCD);
    CPresentScaler scaler;
    scaler.ToRgb565(picture, window.data(), 10, 4, pitch);
    const char* expected[] = {
        "0 1 1 2 2 3 3 4 4 0",
        "0 1 1 2 2 3 3 4 4 0",
        "0 5 5 6 6 7 7 8 8 0",
        "0 5 5 6 6 7 7 8 8 0",
    };
    for (int32_t y = 0; y < 4; ++y) {
        std::string row;
        for (int32_t x = 0; x < 10; ++x) {
            if (x) row += ' ';
            row += std::to_string(window[y * pitch + x]);
        }
        EXPECT_EQ(row, expected[y]) << "row " << y;
        EXPECT_EQ(window[y * pitch + 10], 0xABCD) << "past the window's width, row " << y;
    }
    // In 32 bits after a resize (the maps are rebuilt): a 4 x 4 window has bars above and below.
    std::vector<uint32_t> wide(4 * 4, 7u);
    scaler.ToXrgb8888(picture, wide.data(), 4, 4, 4);
    for (int32_t x = 0; x < 4; ++x) {
        EXPECT_EQ(wide[x], 0xFF000000u);
        EXPECT_EQ(wide[12 + x], 0xFF000000u);
        EXPECT_EQ(wide[4 + x], CPresentScaler::Widen(static_cast<uint16_t>(1 + x)));
        EXPECT_EQ(wide[8 + x], CPresentScaler::Widen(static_cast<uint16_t>(5 + x)));
    }
}

TEST(PresentScalerTest, IntegerScaleTakesTheLargestWholeMultipleThatFits) {
    const LetterboxCase cases[] = {
        {1920, 1080, {320, 60, 1280, 960}},  // 2x, black all round
        {1366, 768, {363, 144, 640, 480}},   // only 1x fits the height
        {1920, 1440, {0, 0, 1920, 1440}},    // exactly 3x
        {2000, 1500, {40, 30, 1920, 1440}},
        {600, 450, {0, 0, 600, 450}},  // smaller than the picture: fitted all the same
    };
    for (const LetterboxCase& c : cases) {
        const CPresentScaler::Area a = CPresentScaler::Letterbox(640, 480, c.windowWidth, c.windowHeight, true);
        EXPECT_EQ(a.x, c.expected.x) << c.windowWidth << "x" << c.windowHeight;
        EXPECT_EQ(a.y, c.expected.y) << c.windowWidth << "x" << c.windowHeight;
        EXPECT_EQ(a.width, c.expected.width) << c.windowWidth << "x" << c.windowHeight;
        EXPECT_EQ(a.height, c.expected.height) << c.windowWidth << "x" << c.windowHeight;
    }
}

TEST(PresentScalerTest, WidenRowMatchesWidenForEveryPixelValue) {
    // Every value, at an odd count so that the tail after the last whole vector is covered too.
    std::vector<uint16_t> in(65536 + 5);
    for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<uint16_t>(i * 40503u);
    for (uint32_t v = 0; v < 65536; ++v) in[v] = static_cast<uint16_t>(v);
    std::vector<uint32_t> out(in.size() + 1, 7u);
    CPresentScaler::WidenRow(in.data(), out.data(), static_cast<int32_t>(in.size()));
    for (size_t i = 0; i < in.size(); ++i) ASSERT_EQ(out[i], CPresentScaler::Widen(in[i])) << "pixel " << in[i];
    EXPECT_EQ(out.back(), 7u) << "past the count";
}

// What each window pixel must show, computed the plain way: black outside the box, otherwise the
// source pixel under it (nearest, rounding down).
template <typename Pixel>
std::vector<Pixel> Reference(const CSurface& source, int32_t width, int32_t height, int32_t pitch, bool integer,
                             Pixel (*convert)(uint16_t), Pixel black, Pixel pad) {
    std::vector<Pixel> window(static_cast<size_t>(pitch) * height, pad);
    const CPresentScaler::Area a = CPresentScaler::Letterbox(source.Width(), source.Height(), width, height, integer);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const bool inside = x >= a.x && x < a.x + a.width && y >= a.y && y < a.y + a.height;
            window[static_cast<size_t>(y) * pitch + x] =
                inside
                    ? convert(source.Row(static_cast<int32_t>(int64_t{y - a.y} * source.Height() /
                                                              a.height))[int64_t{x - a.x} * source.Width() / a.width])
                    : black;
        }
    }
    return window;
}

uint16_t Same(uint16_t p) { return p; }

struct ExactCase {
    int32_t sourceWidth, sourceHeight, width, height, extraPitch;
    bool integer;
};

TEST(PresentScalerTest, EveryWindowPixelMatchesThePlainReference) {
    const ExactCase cases[] = {
        {640, 480, 640, 480, 0, false},                               // 1x
        {640, 480, 1280, 960, 0, false},                              // 2x
        {640, 480, 1920, 1440, 3, false},                             // 3x, padded rows
        {640, 480, 2560, 1920, 0, false},                             // 4x
        {640, 480, 1920, 1080, 0, false},                             // 2.25x with bars left and right
        {640, 480, 1366, 768, 0, false},                              // 1.6x
        {640, 480, 1024, 1000, 0, false},                             // bars above and below
        {640, 480, 3840, 2160, 0, false},                             // 4.5x: runs longer than four columns
        {640, 480, 500, 300, 0, false},                               // smaller than the picture
        {640, 480, 1920, 1080, 0, true},                              // whole multiple: 2x, black all round
        {640, 480, 1366, 768, 0, true},   {13, 7, 41, 23, 5, false},  // odd sizes everywhere
        {13, 7, 41, 23, 0, true},         {9, 3, 37, 11, 1, false},   // rows shorter than one vector, odd factor
        {17, 5, 34, 10, 0, false},                                    // 2x with a tail after the last vector
    };
    std::mt19937 random(7);
    for (const ExactCase& c : cases) {
        CSurface picture(c.sourceWidth, c.sourceHeight, false);
        for (int32_t y = 0; y < c.sourceHeight; ++y)
            for (int32_t x = 0; x < c.sourceWidth; ++x) picture.Row(y)[x] = static_cast<uint16_t>(random());
        const int32_t pitch = c.width + c.extraPitch;
        const std::string what = std::to_string(c.sourceWidth) + "x" + std::to_string(c.sourceHeight) + " into " +
                                 std::to_string(c.width) + "x" + std::to_string(c.height) + (c.integer ? " whole" : "");
        CPresentScaler scaler;
        scaler.SetIntegerScale(c.integer);

        std::vector<uint32_t> wide(static_cast<size_t>(pitch) * c.height, 0x12345678u);
        scaler.ToXrgb8888(picture, wide.data(), c.width, c.height, pitch);
        const std::vector<uint32_t> wideExpected = Reference<uint32_t>(
            picture, c.width, c.height, pitch, c.integer, &CPresentScaler::Widen, 0xFF000000u, 0x12345678u);
        size_t wrong = 0;
        for (size_t i = 0; i < wide.size(); ++i) wrong += wide[i] != wideExpected[i];
        EXPECT_EQ(wrong, 0u) << "32-bit pixels wrong, " << what;

        std::vector<uint16_t> narrow(static_cast<size_t>(pitch) * c.height, 0xABCD);
        scaler.ToRgb565(picture, narrow.data(), c.width, c.height, pitch);
        const std::vector<uint16_t> narrowExpected =
            Reference<uint16_t>(picture, c.width, c.height, pitch, c.integer, &Same, 0, 0xABCD);
        wrong = 0;
        for (size_t i = 0; i < narrow.size(); ++i) wrong += narrow[i] != narrowExpected[i];
        EXPECT_EQ(wrong, 0u) << "16-bit pixels wrong, " << what;
    }
}

TEST(PresentScalerTest, SwitchingToWholeMultiplesRedrawsTheBox) {
    CSurface picture = Numbered();
    CPresentScaler scaler;
    std::vector<uint32_t> window(10 * 5, 7u);
    scaler.ToXrgb8888(picture, window.data(), 10, 4, 10);
    EXPECT_EQ(window[0 * 10 + 2], CPresentScaler::Widen(1));  // fitted: 2x from column 1
    scaler.SetIntegerScale(true);
    scaler.ToXrgb8888(picture, window.data(), 10, 5, 10);
    // 2x still fits 10 x 5: 8 x 4 at (1, 0), the fifth row black.
    EXPECT_EQ(window[4 * 10 + 5], 0xFF000000u);
    scaler.ToXrgb8888(picture, window.data(), 7, 4, 10);
    // 7 x 4 fits only 1x: 4 x 2 at (1, 1).
    EXPECT_EQ(window[0 * 10 + 1], 0xFF000000u);
    EXPECT_EQ(window[1 * 10 + 1], CPresentScaler::Widen(1));
    EXPECT_EQ(window[1 * 10 + 2], CPresentScaler::Widen(2));
    EXPECT_EQ(window[2 * 10 + 4], CPresentScaler::Widen(8));
    EXPECT_EQ(window[3 * 10 + 4], 0xFF000000u);
}

TEST(PresentScalerTest, LostPictureLeavesTheWindowAlone) {
    CSurface picture = Numbered();
    picture.MarkLost();
    std::vector<uint32_t> window(8, 7u);
    CPresentScaler().ToXrgb8888(picture, window.data(), 4, 2, 4);
    for (uint32_t p : window) EXPECT_EQ(p, 7u);
}

}  // namespace
