// Surfaces and blits through the library's calls, checked pixel by pixel in the headless back buffer.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "control/options.h"
#include "ddi/ddi.h"
#include "ddi/ddi_test.h"
#include "res/resources.h"
#include "common/globals.h"
#include "tests/support/headless_display.h"
#include "tests/support/media_files.h"
#include "tests/support/surface_pixels.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

namespace {

using media_files::Rgb;

// A pixel to look at in the back buffer and the 5-6-5 value it must hold.
struct Probe {
    int32_t x, y;
    uint16_t value;
};

// A surface of that size whose pixel (x, y) is 0x100 * (y + 1) + (x + 1), never 0.
HDDISURFACE PatternSurface(int32_t w, int32_t h) {
    std::vector<Rgb> pixels;
    std::vector<uint16_t> expected;
    HDDISURFACE s = 0;
    // EXPECT is used since the ASSERT macros return without a value and so cannot stand in a
    // function that returns a handle.
    EXPECT_EQ(DDISurface_CreateSurface(w, h, DDI_SYSTEM_MEMORY, g_device, &s), DDI_OK);
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            const RECT one{x, y, x + 1, y + 1};
            // Rectangles leave out their right and bottom edges, so this one covers a single
            // pixel. Pixel (2, 1) gets 0x100 * 2 + 3 = 0x203, and a value read back later names
            // the row and column it came from.
            DDISurface_ColourBlit(0x100u * (y + 1) + (x + 1), &one, s);
        }
    }
    return s;
}

// GoogleTest builds a new fixture for each test, so each one starts with its own display, and
// g_device and g_backBuffer are used only while that display lives.
class SurfaceTest : public ::testing::Test {
protected:
    CHeadlessDisplay display;
};

// The source's top-left corner, or that of its rectangle, goes to (x, y). The rectangle counts
// only when hasRect is set, otherwise a null pointer is passed for the whole source. The number of
// non-zero pixels expected on the whole screen is in visible, so a stray write outside the probes
// is noticed too.
struct BlitCase {
    const char* name;
    int32_t x, y;
    bool hasRect;
    RECT rect;
    int32_t visible;
    std::vector<Probe> probes;
};

// The source is 4 x 3. At x = -2 two columns fall off the left, 2 * 3 = 6 pixels remain and screen
// pixel (0, 5) shows source pixel (2, 0), which is 0x103. A source rectangle is cut to the source
// first: {2, 0, 10, 10} becomes 2 x 3, again 6 pixels.
TEST_F(SurfaceTest, BlitClipsToEveryEdgeAndHonoursSourceRectangles) {
    const std::vector<BlitCase> cases = {
        {"inside", 10, 20, false, {}, 12, {{10, 20, 0x101}, {13, 22, 0x304}, {14, 20, 0}}},
        {"left edge", -2, 5, false, {}, 6, {{0, 5, 0x103}, {1, 7, 0x304}}},
        {"right edge", 638, 5, false, {}, 6, {{638, 5, 0x101}, {639, 7, 0x302}}},
        {"top edge", 7, -2, false, {}, 4, {{7, 0, 0x301}, {10, 0, 0x304}}},
        {"bottom edge", 7, 478, false, {}, 8, {{7, 478, 0x101}, {10, 479, 0x204}}},
        {"top-left corner", -3, -2, false, {}, 1, {{0, 0, 0x304}}},
        {"off right", 640, 0, false, {}, 0, {}},
        {"off left", -4, 0, false, {}, 0, {}},
        {"off bottom", 0, 480, false, {}, 0, {}},
        {"off top", 0, -3, false, {}, 0, {}},
        {"source rectangle", 0, 0, true, {1, 1, 3, 3}, 4, {{0, 0, 0x202}, {1, 1, 0x303}, {2, 0, 0}}},
        {"rectangle past the source", 100, 100, true, {2, 0, 10, 10}, 6, {{100, 100, 0x103}, {101, 102, 0x304}}},
        {"rectangle and right edge", 639, 0, true, {1, 0, 4, 1}, 1, {{639, 0, 0x102}}},
        {"empty rectangle", 0, 0, true, {2, 2, 2, 3}, 0, {}},
    };
    const HDDISURFACE source = PatternSurface(4, 3);
    for (const BlitCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing first makes the count below belong to this case alone. It equals the number of
        // pixels copied, because the pattern has no zero in it.
        ASSERT_EQ(DDISurface_ColourBlit(0, nullptr, g_backBuffer), DDI_OK);
        // A blit that ends up with nothing to draw is still a success, so the cases off the screen
        // and the empty rectangle expect DDI_OK as well.
        EXPECT_EQ(DDISurface_Blit(c.x, c.y, c.hasRect ? &c.rect : nullptr, g_backBuffer, source), DDI_OK);
        EXPECT_EQ(CHeadlessDisplay::CountNonZero({0, 0, 640, 480}), c.visible);
        for (const Probe& p : c.probes) EXPECT_EQ(CHeadlessDisplay::Pixel(p.x, p.y), p.value) << p.x << "," << p.y;
    }
}

// Where the source holds the key colour the old 0x00FF must stay in the expected row. Without a
// key, zeros are copied like any other value.
struct KeyCase {
    const char* name;
    bool keyed;
    uint32_t key;
    std::vector<uint16_t> expected;  // destination row after the blit over 0x00FF
};

TEST_F(SurfaceTest, ColourKeySkipsOnlyTheKeyColour) {
    const std::vector<KeyCase> cases = {
        {"key 0", true, 0, {0x00FF, 0x1234, 0x00FF, 0xFFFF, 0x00FF, 0x0001, 0x00FF, 0x1234, 0x00FF, 0x0020}},
        {"no key", false, 0, {0, 0x1234, 0, 0xFFFF, 0, 0x0001, 0, 0x1234, 0, 0x0020}},
        {"key 0x1234", true, 0x1234, {0, 0x00FF, 0, 0xFFFF, 0, 0x0001, 0, 0x00FF, 0, 0x0020}},
    };
    // Ten pixels, so that the eight-pixel step and the tail both run.
    const std::vector<uint16_t> row = {0, 0x1234, 0, 0xFFFF, 0, 0x0001, 0, 0x1234, 0, 0x0020};
    HDDISURFACE source = 0;
    ASSERT_EQ(DDISurface_CreateSurface(10, 1, DDI_SYSTEM_MEMORY, g_device, &source), DDI_OK);
    for (int32_t x = 0; x < 10; ++x) {
        const RECT one{x, 0, x + 1, 1};
        DDISurface_ColourBlit(row[x], &one, source);
    }
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The key stays with the surface from one case to the next, so the case without a key has
        // to remove the one set before it.
        if (c.keyed) {
            ASSERT_EQ(DDISurface_SetColourKey(c.key, source), DDI_OK);
        } else {
            ASSERT_EQ(DDISurface_RemoveColourKey(source), DDI_OK);
        }
        const RECT area{100, 50, 110, 51};
        // The background differs from every source value, which keeps a skipped pixel (0x00FF)
        // apart from a copied black one (0).
        DDISurface_ColourBlit(0x00FF, &area, g_backBuffer);
        EXPECT_EQ(DDISurface_Blit(100, 50, nullptr, g_backBuffer, source), DDI_OK);
        // The destination has the source's own size, 10 x 1, so the stretching call must give the
        // same row as the plain blit and any difference comes from its handling of the key.
        RECT stretched{200, 60, 210, 61};
        DDISurface_ColourBlit(0x00FF, &stretched, g_backBuffer);
        EXPECT_EQ(DDISurface_StretchBlit(&stretched, nullptr, g_backBuffer, source), DDI_OK);
        for (int32_t x = 0; x < 10; ++x) {
            EXPECT_EQ(CHeadlessDisplay::Pixel(100 + x, 50), c.expected[x]) << "blit " << x;
            EXPECT_EQ(CHeadlessDisplay::Pixel(200 + x, 60), c.expected[x]) << "stretch " << x;
        }
    }
}

// The destination rectangle sets the scale as well as the place. A null source rectangle, passed
// when hasSource is false, means the whole source.
struct StretchCase {
    const char* name;
    RECT dest;
    bool hasSource;
    RECT source;
    std::vector<Probe> probes;
    int32_t visible;
};

// Samples are taken at the centre of each destination pixel. Halving 4 columns to 2 reads at 0.5 *
// 2 = 1 and 1.5 * 2 = 3, and the single row reads at 0.5 * 2 = 1, which gives 0x202 and 0x204.
// Three columns to five read at 0.3, 0.9, 1.5, 2.1 and 2.7, so columns 0, 0, 1, 2, 2.
TEST_F(SurfaceTest, StretchBlitSamplesNearestAndClips) {
    // Source 4 x 2: row 0 = 0x101..0x104, row 1 = 0x201..0x204.
    const std::vector<StretchCase> cases = {
        {"double",
         {10, 10, 18, 14},
         false,
         {},
         {{10, 10, 0x101}, {11, 11, 0x101}, {12, 10, 0x102}, {17, 13, 0x204}},
         32},
        {"halve", {10, 10, 12, 11}, false, {}, {{10, 10, 0x202}, {11, 10, 0x204}}, 2},
        {"same size", {5, 5, 9, 7}, false, {}, {{5, 5, 0x101}, {8, 6, 0x204}}, 8},
        {"three to five wide",
         {0, 100, 5, 101},
         true,
         {0, 0, 3, 1},
         {{0, 100, 0x101}, {1, 100, 0x101}, {2, 100, 0x102}, {3, 100, 0x103}, {4, 100, 0x103}},
         5},
        {"source rectangle", {20, 20, 22, 22}, true, {3, 0, 4, 2}, {{20, 20, 0x104}, {21, 21, 0x204}}, 4},
        {"clipped top-left", {-4, -2, 4, 2}, false, {}, {{0, 0, 0x203}, {3, 1, 0x204}}, 8},
        {"clipped bottom-right", {636, 478, 644, 482}, false, {}, {{636, 478, 0x101}, {639, 479, 0x102}}, 8},
        {"off screen", {640, 0, 648, 4}, false, {}, {}, 0},
        {"empty destination", {10, 10, 10, 20}, false, {}, {}, 0},
        {"inverted destination", {20, 20, 10, 10}, false, {}, {}, 0},
    };
    // Clipping must not change the scale. For {-4, -2, 4, 2} the screen's (0, 0) is the fifth
    // column and third row of the uncut rectangle: 4.5 / 2 = 2.25 and 2.5 / 2 = 1.25 pick source
    // pixel (2, 1), value 0x203.
    const HDDISURFACE source = PatternSurface(4, 2);
    for (const StretchCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(DDISurface_ColourBlit(0, nullptr, g_backBuffer), DDI_OK);
        // Empty and inverted destinations draw nothing and are no error, just like one that lies
        // wholly off the screen.
        EXPECT_EQ(DDISurface_StretchBlit(&c.dest, c.hasSource ? &c.source : nullptr, g_backBuffer, source), DDI_OK);
        EXPECT_EQ(CHeadlessDisplay::CountNonZero({0, 0, 640, 480}), c.visible);
        for (const Probe& p : c.probes) EXPECT_EQ(CHeadlessDisplay::Pixel(p.x, p.y), p.value) << p.x << "," << p.y;
    }
}

TEST_F(SurfaceTest, ColourBlitFillsTheRectangleCutToTheSurface) {
    ASSERT_EQ(DDISurface_ColourBlit(0x07E0, nullptr, g_backBuffer), DDI_OK);
    EXPECT_EQ(CHeadlessDisplay::CountNonZero({0, 0, 640, 480}), 640 * 480);
    EXPECT_EQ(CHeadlessDisplay::Pixel(639, 479), 0x07E0);
    // Cut to the 640 x 480 surface this leaves {630, 0, 640, 3}. The two pixels checked last lie
    // just outside its left and bottom edges and must keep the first colour.
    const RECT corner{630, -5, 700, 3};
    ASSERT_EQ(DDISurface_ColourBlit(0, &corner, g_backBuffer), DDI_OK);
    EXPECT_EQ(CHeadlessDisplay::CountNonZero({630, 0, 640, 3}), 0);
    EXPECT_EQ(CHeadlessDisplay::Pixel(629, 0), 0x07E0);
    EXPECT_EQ(CHeadlessDisplay::Pixel(630, 3), 0x07E0);
}

// Source and destination overlap by three pixels. A plain copy from left to right would read
// pixels it had just written and smear 0x101 over the whole row. The right result shifts the row
// by one and drops 0x104 at the edge.
TEST_F(SurfaceTest, BlitWithinOneSurfaceCopiesTheOriginalPixels) {
    const HDDISURFACE s = PatternSurface(4, 1);
    EXPECT_EQ(DDISurface_Blit(1, 0, nullptr, s, s), DDI_OK);
    EXPECT_EQ(ReadPixels(s).pixels, (std::vector<uint16_t>{0x101, 0x101, 0x102, 0x103}));
}

TEST_F(SurfaceTest, LostSurfacesReport21UntilRestoredCleared) {
    const HDDISURFACE s = PatternSurface(4, 3);
    DDIExt_MarkLost(s);
    const RECT dest{0, 0, 8, 8};
    // Loss is reported whichever side of the blit is lost, and for stretching and filling too. The
    // back buffer must stay untouched, which the count of zero below confirms.
    EXPECT_EQ(DDISurface_Blit(0, 0, nullptr, g_backBuffer, s), DDIERR_SURFACELOST);
    EXPECT_EQ(DDISurface_Blit(0, 0, nullptr, s, g_backBuffer), DDIERR_SURFACELOST);
    EXPECT_EQ(DDISurface_StretchBlit(&dest, nullptr, g_backBuffer, s), DDIERR_SURFACELOST);
    EXPECT_EQ(DDISurface_ColourBlit(0, nullptr, s), DDIERR_SURFACELOST);
    EXPECT_EQ(DDIExt_GetPixels(s, nullptr), nullptr);
    // The size is still known while the pixels are gone, so a lost surface can be measured without
    // restoring it.
    EXPECT_EQ(DDISurface_GetWidth(s), 4u);
    EXPECT_EQ(CHeadlessDisplay::CountNonZero({0, 0, 640, 480}), 0);

    EXPECT_EQ(DDISurface_RestoreSurface(s), DDI_OK);
    // Restoring brings back the memory but not the picture: all 4 * 3 = 12 pixels are 0, and
    // whoever owns the surface has to draw it again.
    EXPECT_EQ(ReadPixels(s).pixels, std::vector<uint16_t>(12, 0));
    EXPECT_EQ(DDISurface_Blit(0, 0, nullptr, g_backBuffer, s), DDI_OK);
    EXPECT_EQ(DDISurface_RestoreSurface(s), DDI_OK);  // not lost: nothing to do
}

TEST_F(SurfaceTest, LosingEverySurfaceTakesTheBackBufferToo) {
    const HDDISURFACE s = PatternSurface(2, 2);
    DDISurface_ColourBlit(0xFFFF, nullptr, g_backBuffer);
    // Handle 0 stands for every surface here, the device's back buffer included.
    DDIExt_MarkLost(0);
    EXPECT_EQ(DDISurface_ColourBlit(0, nullptr, g_backBuffer), DDIERR_SURFACELOST);
    EXPECT_EQ(DDISurface_Blit(0, 0, nullptr, g_backBuffer, s), DDIERR_SURFACELOST);
    // Restoring works on one surface at a time. The back buffer can be drawn to and flipped again,
    // while the source needs a call of its own.
    EXPECT_EQ(DDISurface_RestoreSurface(g_backBuffer), DDI_OK);
    EXPECT_EQ(CHeadlessDisplay::CountNonZero({0, 0, 640, 480}), 0);
    EXPECT_EQ(DDIDevice_Flip(g_device, 1), DDI_OK);
    EXPECT_EQ(DDISurface_Blit(0, 0, nullptr, g_backBuffer, s), DDIERR_SURFACELOST);  // the source is still lost
}

// The failing flip also restores the back buffer, so no DDISurface_RestoreSurface is needed before
// the next fill. That frame is lost, and the caller draws it again and flips once more.
TEST_F(SurfaceTest, FlipOfALostBackBufferReports21AndBringsItBack) {
    DDIExt_MarkLost(g_backBuffer);
    EXPECT_EQ(DDIDevice_Flip(g_device, 1), DDIERR_SURFACELOST);
    EXPECT_EQ(DDISurface_ColourBlit(0x1111, nullptr, g_backBuffer), DDI_OK);
    EXPECT_EQ(DDIDevice_Flip(g_device, 1), DDI_OK);
    EXPECT_EQ(CHeadlessDisplay::Pixel(320, 240), 0x1111);
}

// A 16 x 16 picture takes 16 * 16 * 2 = 512 bytes. With a budget of 1000 the first fits and leaves
// 488, too little for the second. The copy in system memory leaves the budget alone, and releasing
// the first gives its 512 bytes back. The three spellings show that names are matched without
// regard to case.
TEST_F(SurfaceTest, VideoMemoryBudgetFailsWith4AndComesBackOnRelease) {
    EXPECT_EQ(DDIDevice_GetAvailableVidMem(g_device), 8u * 1024u * 1024u);
    res::AddForTest(res::Kind::Bitmap, "SQUARE", media_files::Bmp24(16, 16, std::vector<Rgb>(256, Rgb{255, 0, 0})));
    DDIExt_SetVidMemBudget(1000);
    HDDISURFACE a = 0, b = 0, c = 0;
    ASSERT_EQ(DDISurface_LoadBitmap("Square", DDI_VIDEO_MEMORY, g_device, &a), DDI_OK);
    EXPECT_EQ(DDIDevice_GetAvailableVidMem(g_device), 1000u - 512u);
    // A value other than 0 is put in beforehand so that the check sees the failing call clear the
    // handle, rather than find it already clear.
    b = 77;
    EXPECT_EQ(DDISurface_LoadBitmap("square", DDI_VIDEO_MEMORY, g_device, &b), DDIERR_OUTOFMEMORY);
    EXPECT_EQ(b, 0u);
    ASSERT_EQ(DDISurface_LoadBitmap("SQUARE", DDI_SYSTEM_MEMORY, g_device, &c), DDI_OK);  // the fall-back
    EXPECT_EQ(DDIDevice_GetAvailableVidMem(g_device), 1000u - 512u);
    EXPECT_EQ(DDISurface_Release(&a), DDI_OK);
    EXPECT_EQ(a, 0u);
    EXPECT_EQ(DDIDevice_GetAvailableVidMem(g_device), 1000u);
    EXPECT_EQ(DDISurface_LoadBitmap("SQUARE", DDI_VIDEO_MEMORY, g_device, &a), DDI_OK);
}

// The result is non-zero only when the surface was made (a sprite takes any other value for one).
TEST_F(SurfaceTest, CreateSurfaceGivesZeroOnEveryFailure) {
    // With 1000 bytes to spend, the 32 x 32 surface in video memory fails because it needs 2048.
    // The other cases use system memory, so the budget plays no part in them.
    DDIExt_SetVidMemBudget(1000);
    const struct {
        const char* name;
        int32_t width, height, placement;
        HDDIDEVICE device;
    } cases[] = {
        {"out of video memory", 32, 32, DDI_VIDEO_MEMORY, g_device},
        {"zero width", 0, 16, DDI_SYSTEM_MEMORY, g_device},
        {"negative height", 16, -1, DDI_SYSTEM_MEMORY, g_device},
        {"too wide", 16385, 1, DDI_SYSTEM_MEMORY, g_device},
        {"no such device", 16, 16, DDI_SYSTEM_MEMORY, g_device + 1},
    };
    const int32_t live = DDIExt_LiveSurfaceCount();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HDDISURFACE s = 77;
        EXPECT_EQ(DDISurface_CreateSurface(c.width, c.height, c.placement, c.device, &s), 0);
        EXPECT_EQ(s, 0u);
    }
    // A refused surface must not keep a slot in the handle table.
    EXPECT_EQ(DDIExt_LiveSurfaceCount(), live);

    // The handle table full: 0, and a surface released makes room for exactly one more.
    std::vector<HDDISURFACE> made;
    // Surfaces of one pixel keep the memory small while the table fills up. The loop ends at the
    // first call that does not return DDI_OK.
    for (HDDISURFACE s = 0; DDISurface_CreateSurface(1, 1, DDI_SYSTEM_MEMORY, g_device, &s) == DDI_OK;)
        made.push_back(s);
    // 65533 surfaces made here and the device's two come to 0xFFFF, 65535 in all.
    ASSERT_EQ(made.size() + 2, 0xFFFFu) << "every slot but the device's two";
    HDDISURFACE s = 77;
    EXPECT_EQ(DDISurface_CreateSurface(1, 1, DDI_SYSTEM_MEMORY, g_device, &s), 0);
    EXPECT_EQ(s, 0u);
    ASSERT_EQ(DDISurface_Release(&made.back()), DDI_OK);
    // Release has set the last element to 0, and the new handle is written into the same place, so
    // the loop below frees every surface made.
    EXPECT_EQ(DDISurface_CreateSurface(1, 1, DDI_SYSTEM_MEMORY, g_device, &made.back()), DDI_OK);
    EXPECT_EQ(DDISurface_CreateSurface(1, 1, DDI_SYSTEM_MEMORY, g_device, &s), 0);
    for (HDDISURFACE& m : made) DDISurface_Release(&m);
    EXPECT_EQ(DDIExt_LiveSurfaceCount(), live);
}

TEST_F(SurfaceTest, ZeroAndReleasedHandlesChangeNothing) {
    HDDISURFACE released = PatternSurface(2, 2);
    // Release sets the variable it is given to 0, so the old value is copied first. With its slot
    // probably in use again, the stale handle must not reach the surface that lives there now.
    const HDDISURFACE stale = released;
    ASSERT_EQ(DDISurface_Release(&released), DDI_OK);
    const HDDISURFACE reused = PatternSurface(2, 2);  // likely takes the freed slot
    const int32_t live = DDIExt_LiveSurfaceCount();
    const RECT r{0, 0, 4, 4};
    for (const HDDISURFACE bad : {HDDISURFACE{0}, stale}) {
        SCOPED_TRACE(bad);
        DDIExt_MarkLost(g_backBuffer);  // a lost partner must not turn the answer into 21
        EXPECT_EQ(DDISurface_Blit(0, 0, nullptr, g_backBuffer, bad), 0);
        EXPECT_EQ(DDISurface_Blit(0, 0, nullptr, bad, reused), 0);
        EXPECT_EQ(DDISurface_StretchBlit(&r, nullptr, g_backBuffer, bad), 0);
        // The back buffer is restored in each round, since the last blit of the test needs it
        // whole.
        DDISurface_RestoreSurface(g_backBuffer);
        EXPECT_EQ(DDISurface_ColourBlit(0, nullptr, bad), 0);
        EXPECT_EQ(DDISurface_SetColourKey(0, bad), 0);
        EXPECT_EQ(DDISurface_RemoveColourKey(bad), 0);
        EXPECT_EQ(DDISurface_RestoreSurface(bad), 0);
        EXPECT_EQ(DDISurface_GetWidth(bad), 0u);
        EXPECT_EQ(DDISurface_GetHeight(bad), 0u);
        EXPECT_EQ(DDIExt_GetPixels(bad, nullptr), nullptr);
        // Release takes the handle by address and may write to it, so it is given a copy.
        HDDISURFACE copy = bad;
        EXPECT_EQ(DDISurface_Release(&copy), 0);
        if (bad != 0) DDIExt_MarkLost(bad);  // 0 would mean every surface
    }
    EXPECT_EQ(DDIExt_LiveSurfaceCount(), live);
    // Fills, blits and a loss mark were all tried through the stale handle. The unchanged pattern
    // shows that none of them landed on the surface made later.
    EXPECT_EQ(ReadPixels(reused).pixels, (std::vector<uint16_t>{0x101, 0x102, 0x201, 0x202}));
    EXPECT_EQ(DDISurface_Blit(0, 0, nullptr, g_backBuffer, reused), DDI_OK);
}

// The same picture is stored four ways, with 8 or 24 bits a pixel and with its rows in either
// order, and each must load as the same six pixels, top row first.
TEST_F(SurfaceTest, LoadsPalettisedAndTrueColourBitmapsInBothRowOrders) {
    const std::vector<Rgb> palette = {{0, 0, 0}, {255, 255, 255}, {0x88, 0x44, 0x22}};
    // 3 x 2 so that every row carries padding.
    const std::vector<uint8_t> indices = {0, 1, 2, 2, 1, 0};
    const std::vector<Rgb> colours = {{0, 0, 0},          {255, 255, 255}, {0x88, 0x44, 0x22},
                                      {0x88, 0x44, 0x22}, {255, 255, 255}, {0, 0, 0}};
    // 0x88 >> 3 = 17, 0x44 >> 2 = 17, 0x22 >> 3 = 4.
    const uint16_t brown = (17 << 11) | (17 << 5) | 4;
    const std::vector<uint16_t> expected = {0, 0xFFFF, brown, brown, 0xFFFF, 0};
    const struct {
        const char* name;
        std::vector<uint8_t> file;
    } cases[] = {
        {"P8UP", media_files::Bmp8(3, 2, palette, indices)},
        {"P8DOWN", media_files::Bmp8(3, 2, palette, indices, true)},
        {"T24UP", media_files::Bmp24(3, 2, colours)},
        {"T24DOWN", media_files::Bmp24(3, 2, colours, true)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        res::AddForTest(res::Kind::Bitmap, c.name, c.file);
        HDDISURFACE s = 0;
        ASSERT_EQ(DDISurface_LoadBitmap(c.name, DDI_SYSTEM_MEMORY, g_device, &s), DDI_OK);
        EXPECT_EQ(DDISurface_GetWidth(s), 3u);
        EXPECT_EQ(DDISurface_GetHeight(s), 2u);
        EXPECT_EQ(ReadPixels(s).pixels, expected);
    }
}

TEST_F(SurfaceTest, DamagedBitmapsFailCleanly) {
    const std::vector<uint8_t> good = media_files::Bmp8(3, 2, {{0, 0, 0}, {9, 9, 9}}, {0, 1, 0, 1, 0, 1});
    // Each damaged file is the good one with a single field overwritten, so a refusal can be put
    // down to that field. Offset 10 is where the pixels start, 18 the width, 28 the bits per
    // pixel, 30 the compression and 46 the number of palette colours.
    auto with = [&](size_t at, uint32_t value, int bytes) { return media_files::Patched(good, at, value, bytes); };
    const struct {
        const char* name;
        std::vector<uint8_t> file;
    } cases[] = {
        {"empty", {}},
        {"header only", std::vector<uint8_t>(good.begin(), good.begin() + 20)},
        {"last row cut", std::vector<uint8_t>(good.begin(), good.end() - 1)},
        {"not BM", with(0, 0x4141, 2)},
        {"4 bits", with(28, 4, 2)},
        {"run-length", with(30, 1, 4)},
        {"zero width", with(18, 0, 4)},
        {"huge size", with(18, 0x7FFFFFFF, 4)},
        {"pixels past the end", with(10, 0xFFFFFF00, 4)},
        {"palette too big", with(46, 300, 4)},
        {"index outside palette",
         [&] {
             auto v = good;
             // The two rows take 4 bytes each with padding, so the fourth byte from the end is the
             // first pixel of the last stored row. Index 7 is past a palette of two colours.
             v[good.size() - 4] = 7;
             return v;
         }()},
    };
    const int32_t live = DDIExt_LiveSurfaceCount();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        res::AddForTest(res::Kind::Bitmap, "DAMAGED", c.file);
        HDDISURFACE s = 99;
        EXPECT_NE(DDISurface_LoadBitmap("DAMAGED", DDI_SYSTEM_MEMORY, g_device, &s), DDI_OK);
        EXPECT_EQ(s, 0u);
    }
    // A name that is not among the resources fails in the same way as a damaged file, with the
    // handle cleared.
    HDDISURFACE s = 99;
    EXPECT_NE(DDISurface_LoadBitmap("NO SUCH PICTURE", DDI_SYSTEM_MEMORY, g_device, &s), DDI_OK);
    EXPECT_EQ(s, 0u);
    // None of the failed loads may leave a surface or a piece of the video memory budget behind.
    EXPECT_EQ(DDIExt_LiveSurfaceCount(), live);
    EXPECT_EQ(DDIDevice_GetAvailableVidMem(g_device), 8u * 1024u * 1024u);
}

TEST_F(SurfaceTest, ReleaseClearsTheHandleAndCountsDown) {
    const int32_t before = DDIExt_LiveSurfaceCount();
    HDDISURFACE s = PatternSurface(2, 2);
    EXPECT_EQ(DDIExt_LiveSurfaceCount(), before + 1);
    EXPECT_EQ(DDISurface_Release(&s), DDI_OK);
    EXPECT_EQ(s, 0u);
    EXPECT_EQ(DDIExt_LiveSurfaceCount(), before);
}

TEST(FlipShot, WritesTheFlippedBackBufferWithWidenedChannels) {
    const std::string path = ::testing::TempDir() + "ddi_shot.png";
    const std::string badPath = ::testing::TempDir() + "no/such/dir/shot.png";
    // A picture left by an earlier run would let the test pass without anything being written.
    std::remove(path.c_str());
    control::Options options;
    // Each shot pairs a flip number, counted from 0, with a file. The single flip below makes the
    // first two due, and the one for 5 must not appear.
    options.shots = {{0, path}, {0, badPath}, {5, path + ".later"}};
    CHeadlessDisplay display(options);
    const RECT red{0, 0, 1, 1}, low{1, 0, 2, 1};
    // Full red, 31 in five bits, must come out as 255 and not as 31 * 8 = 248. The low pixel's 1,
    // 2 and 1 all widen to 8.
    DDISurface_ColourBlit(0xF800, &red, g_backBuffer);
    DDISurface_ColourBlit(0x0841, &low, g_backBuffer);  // r 1, g 2, b 1
    ::testing::internal::CaptureStderr();
    // A shot that cannot be written does not fail the flip. It is only reported on stderr, with
    // its path.
    EXPECT_EQ(DDIDevice_Flip(g_device, 1), DDI_OK);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find(badPath), std::string::npos);
    int w = 0, h = 0, n = 0;
    unsigned char* png = stbi_load(path.c_str(), &w, &h, &n, 3);
    ASSERT_NE(png, nullptr);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    // Nine bytes are the first three pixels: red, the dark grey and the untouched black beside
    // them.
    EXPECT_EQ(std::vector<int>(png, png + 9), (std::vector<int>{255, 0, 0, 8, 8, 8, 0, 0, 0}));
    stbi_image_free(png);
    FILE* later = std::fopen((path + ".later").c_str(), "rb");
    EXPECT_EQ(later, nullptr);
    if (later) std::fclose(later);
}

}  // namespace

namespace {

// The executable's own resources, taken before any test adds its hand-made ones.
const std::vector<res::Resource> g_embedded = [] {
    const auto all = res::All();
    return std::vector<res::Resource>(all.begin(), all.end());
}();

TEST(EmbeddedResources, EveryPictureAndSoundLoads) {
    CHeadlessDisplay display;
    int32_t pictures = 0, sounds = 0;
    for (const res::Resource& r : g_embedded) {
        SCOPED_TRACE(r.name);
        if (r.kind == res::Kind::Bitmap) {
            HDDISURFACE s = 0;
            // Each resource is loaded by its own name with the loader for its kind, and released
            // at once so that only one is held at a time.
            EXPECT_EQ(DDISurface_LoadBitmap(r.name, DDI_SYSTEM_MEMORY, g_device, &s), DDI_OK);
            EXPECT_NE(DDISurface_GetWidth(s), 0u);
            DDISurface_Release(&s);
            ++pictures;
        } else {
            HSDISOUND s = 0;
            EXPECT_EQ(SDI_LoadWav(r.name, 1, &s), DDI_OK);
            SDI_ReleaseSound(&s);
            ++sounds;
        }
    }
    // With an empty list the loop would check nothing and still pass, so at least one of each kind
    // is required.
    EXPECT_GT(pictures, 0);
    EXPECT_GT(sounds, 0);
}

}  // namespace
