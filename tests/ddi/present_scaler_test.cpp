// Software presenting: where the picture lands in a window, and which source pixel each window pixel
// shows.
#include <gtest/gtest.h>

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
        {640, 480, {0, 0, 640, 480}},    // unscaled
        {1280, 960, {0, 0, 1280, 960}},  // exactly twice
        {1920, 1080, {240, 0, 1440, 1080}},  // wide: bars left and right
        {640, 600, {0, 60, 640, 480}},   // tall: bars above and below
        {641, 480, {0, 0, 640, 480}},    // odd extra column: the bar takes it
        {0, 480, {0, 0, 0, 0}},          // minimised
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
        for (int32_t x = 0; x < 10; ++x) row += (x ? " " : "") + std::to_string(window[y * pitch + x]);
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

TEST(PresentScalerTest, LostPictureLeavesTheWindowAlone) {
    CSurface picture = Numbered();
    picture.MarkLost();
    std::vector<uint32_t> window(8, 7u);
    CPresentScaler().ToXrgb8888(picture, window.data(), 4, 2, 4);
    for (uint32_t p : window) EXPECT_EQ(p, 7u);
}

}  // namespace
