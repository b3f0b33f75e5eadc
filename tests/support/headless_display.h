// Test helper: a headless, in-memory display, input and sound set-up, as the game's start-up makes
// it, for tests that draw or play through the media library.
//
//   TEST(MySprite, DrawsAtItsPosition) {
//       CHeadlessDisplay display;            // g_device, g_backBuffer, ... are ready
//       ... draw into g_backBuffer ...
//       EXPECT_EQ(display.Pixel(10, 20), 0xF800);
//       EXPECT_EQ(display.CountNonZero({0, 0, 640, 480}), 32 * 32);
//   }                                        // everything is shut down again
//
// The constructor resets the platform layer (platform::ResetForTest), switches it to headless
// options (frameMs stays 0; pass other options to the constructor), hands the library the same
// settings the game's display set-up makes of them (headless, frameMs, shots, records to the trace)
// and a null window, enumerates, takes device 0, sets up 640 x 480 x 16 full-screen, and fills g_device,
// g_backBuffer, g_primarySurface, g_keyboard, g_menuKeyboard (= g_keyboard), g_mouse and
// g_useVideoMemory; then opens the in-memory sound device (SDI_Initialise). The back buffer starts
// black. The destructor shuts the library down (every surface and sound is gone), sets those globals
// back to 0 and restores the options and the library's default settings. Use one at a time.
//
// Pictures and sounds for a test: res::AddForTest (res/resources.h) before loading them. Sound output
// can be read with DDIExt_MixForTest (ddi/ddi_test.h).
#pragma once

#include <cstdint>

#include "control/options.h"
#include "ddi/ddi.h"
#include "platform/platform.h"

class CHeadlessDisplay {
public:
    explicit CHeadlessDisplay(control::Options options = {});
    ~CHeadlessDisplay();
    CHeadlessDisplay(const CHeadlessDisplay&) = delete;
    CHeadlessDisplay& operator=(const CHeadlessDisplay&) = delete;

    // The back buffer's RGB565 pixel at (x, y); 0 outside it or when it is lost.
    static uint16_t Pixel(int32_t x, int32_t y);
    // Pixels of the back buffer inside rect (right and bottom exclusive, cut to the screen) that are
    // not 0.
    static int32_t CountNonZero(const RECT& rect);

private:
    control::Options m_savedOptions;
};
