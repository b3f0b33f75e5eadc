// The library with drawing off (a verification): every blit, stretch and fill returns what it
// returns when drawing and changes no pixel.
#include <gtest/gtest.h>

#include "ddi/ddi.h"
#include "ddi/ddi_test.h"
#include "common/globals.h"
#include "tests/support/headless_display.h"

namespace {

// Switches drawing off on a running library and puts five blits and fills through the same three
// checks: a good surface, a zero handle and a lost surface. Each call must give its usual result
// while the back buffer stays all zero. DDI_Configure takes effect without a new start-up, so the
// test can turn drawing back on at the end and see a blit arrive.
DDISETTINGS Drawing(bool draw) {
    DDISETTINGS settings;
    settings.headless = true;
    settings.draw = draw;
    return settings;
}

TEST(NoDraw, CallsReturnAsWhenDrawingAndChangeNoPixel) {
    CHeadlessDisplay display;
    HDDISURFACE source = 0;
    ASSERT_EQ(DDISurface_CreateSurface(8, 8, DDI_SYSTEM_MEMORY, g_device, &source), DDI_OK);
    // Filled before drawing goes off; otherwise the source would stay unfilled, and the final blit
    // would not give its non-zero count.
    ASSERT_EQ(DDISurface_ColourBlit(0x1234, nullptr, source), DDI_OK);
    DDI_Configure(Drawing(false));
    const RECT part{0, 0, 4, 4};
    const RECT stretched{100, 100, 140, 130};
    struct Case {
        const char* name;
        DDIRESULT (*call)(HDDISURFACE destination, HDDISURFACE source, const RECT& part, const RECT& stretched);
    };
    const Case cases[] = {
        {"blit",
         [](HDDISURFACE d, HDDISURFACE s, const RECT&, const RECT&) { return DDISurface_Blit(20, 30, nullptr, d, s); }},
        {"part",
         [](HDDISURFACE d, HDDISURFACE s, const RECT& p, const RECT&) { return DDISurface_Blit(-2, 470, &p, d, s); }},
        {"stretch", [](HDDISURFACE d, HDDISURFACE s, const RECT&,
                       const RECT& r) { return DDISurface_StretchBlit(&r, nullptr, d, s); }},
        {"fill",
         [](HDDISURFACE d, HDDISURFACE, const RECT&, const RECT& r) { return DDISurface_ColourBlit(0xFFFF, &r, d); }},
        {"fill all", [](HDDISURFACE d, HDDISURFACE, const RECT&,
                        const RECT&) { return DDISurface_ColourBlit(0xFFFF, nullptr, d); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.call(g_backBuffer, source, part, stretched), DDI_OK);
        EXPECT_EQ(display.CountNonZero({0, 0, 640, 480}), 0);
        EXPECT_EQ(c.call(0, source, part, stretched), 0) << "a bad handle";
        DDIExt_MarkLost(g_backBuffer);
        EXPECT_EQ(c.call(g_backBuffer, source, part, stretched), DDIERR_SURFACELOST);
        // The cases share the back buffer; left lost, it would fail the next one's first check.
        DDISurface_RestoreSurface(g_backBuffer);
    }
    // Drawing again: the same calls draw.
    DDI_Configure(Drawing(true));
    EXPECT_EQ(DDISurface_Blit(20, 30, nullptr, g_backBuffer, source), DDI_OK);
    // The 8 x 8 source lies wholly on the screen at (20, 30), so all 64 of its pixels count.
    EXPECT_EQ(display.CountNonZero({0, 0, 640, 480}), 64);
    DDISurface_Release(&source);
}

}  // namespace
