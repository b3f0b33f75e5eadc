// The "PAUSED" overlay and the watch for unchanged pictures, on pictures in memory.
#include <gtest/gtest.h>

#include <string>

#include "ddi/core/change_watch.h"
#include "ddi/core/pause_overlay.h"

namespace {

using ddi::CChangeWatch;
using ddi::CPauseOverlay;
using ddi::CSurface;

CSurface Grey(int32_t width, int32_t height) {
    CSurface s(width, height, false);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) s.Row(y)[x] = static_cast<uint16_t>(0x8410 + (x & 1));
    return s;
}

TEST(PauseOverlayTest, WritesTheWordOnADarkBandOverACopy) {
    const CSurface picture = Grey(640, 480);
    CPauseOverlay overlay;
    const CSurface& out = overlay.Compose(picture);
    ASSERT_NE(&out, &picture);
    EXPECT_EQ(picture.Row(240)[320], 0x8410) << "the game's picture is left as drawn";

    int32_t x, y, w, h;
    CPauseOverlay::TextBox(640, 480, x, y, w, h);
    EXPECT_EQ(w, 35 * CPauseOverlay::kCell);  // six letters of five columns with five gaps
    EXPECT_EQ(x, (640 - w) / 2);
    EXPECT_EQ(y, (480 - h) / 2);
    // The word, read back cell by cell: the left stem of P is lit from top to bottom, the gap after
    // each letter is dark, the middle of the bowl of D is dark.
    const int32_t cell = CPauseOverlay::kCell;
    auto lit = [&](int32_t column, int32_t row) {
        return out.Row(y + row * cell + cell / 2)[x + column * cell + cell / 2] == CPauseOverlay::kInk;
    };
    for (int32_t row = 0; row < 7; ++row) EXPECT_TRUE(lit(0, row)) << "P's stem, row " << row;
    for (int32_t letter = 0; letter < 5; ++letter)
        for (int32_t row = 0; row < 7; ++row) EXPECT_FALSE(lit(letter * 6 + 5, row)) << "gap after letter " << letter;
    EXPECT_FALSE(lit(30 + 2, 3)) << "inside the D";
    std::string topRow;  // P A U S E D across the top row
    for (int32_t column = 0; column < 35; ++column) topRow += lit(column, 0) ? '#' : '.';
    EXPECT_EQ(topRow, "####...###..#...#..####.#####.####.");

    // Around the letters the band shows the picture at half brightness; outside it, unchanged.
    EXPECT_EQ(out.Row(y - 2)[x], (0x8410 >> 1) & 0x7BEF);
    EXPECT_EQ(out.Row(10)[10], picture.Row(10)[10]);
    EXPECT_EQ(out.Row(479)[639], picture.Row(479)[639]);
}

TEST(PauseOverlayTest, ASmallPictureIsClippedAndALostOneGivenBack) {
    const CSurface tiny = Grey(40, 20);
    CPauseOverlay overlay;
    const CSurface& out = overlay.Compose(tiny);  // must not write outside the 40 x 20 pixels
    EXPECT_EQ(out.Width(), 40);
    EXPECT_EQ(out.Row(0)[0], (0x8410 >> 1) & 0x7BEF);
    CSurface lost = Grey(640, 480);
    lost.MarkLost();
    EXPECT_EQ(&overlay.Compose(lost), &lost);
}

TEST(ChangeWatchTest, OnlyADifferentPictureIsAChange) {
    CSurface picture = Grey(64, 48);
    CChangeWatch watch;
    EXPECT_TRUE(watch.Changed(picture)) << "the first picture";
    EXPECT_FALSE(watch.Changed(picture)) << "the same again";
    picture.Row(47)[63] ^= 1;
    EXPECT_TRUE(watch.Changed(picture)) << "one pixel changed, the last one";
    EXPECT_FALSE(watch.Changed(picture));
    watch.Forget();
    EXPECT_TRUE(watch.Changed(picture)) << "the display lost what it showed";
    const CSurface other = Grey(48, 64);  // same pixel count, another shape
    EXPECT_TRUE(watch.Changed(other));
    CSurface lost = Grey(48, 64);
    lost.MarkLost();
    EXPECT_TRUE(watch.Changed(lost)) << "a lost picture shows black";
    EXPECT_TRUE(watch.Changed(other)) << "after black, the picture again";
}

}  // namespace
