/*
 * Brings the media library up in memory and publishes its handles in the game's globals, then
 * takes it all down in the destructor. Settings must reach DDI_Configure before the library is
 * initialised and the device is set up. Failed steps are recorded with EXPECT, which does not stop
 * the constructor, so a test that needs a handle should check it.
 */
#include "control/trace.h"
#include "control/options.h"
#include "tests/support/headless_display.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "common/globals.h"
#include "tests/support/surface_pixels.h"

// The old options are saved in the initialiser list, before the body replaces them.
CHeadlessDisplay::CHeadlessDisplay(control::Options options) : m_savedOptions(control::GetOptions()) {
    platform::ResetForTest();
    options.headless = true;
    control::SetOptions(options);
    DDISETTINGS settings;
    settings.headless = true;
    settings.frameMs = options.frameMs;
    for (const control::Shot& shot : options.shots) settings.shots.push_back({shot.frame, shot.path});
    settings.trace = &control::TraceLine;
    DDI_Configure(settings);
    DXI_Initialise(nullptr, nullptr);
    EXPECT_EQ(DDI_EnumerateDevices(), DDI_OK);
    g_device = DDI_GetDevice(0);
    EXPECT_EQ(DDIDevice_SetupFullScreen(640, 480, 16, g_device), DDI_OK);
    EXPECT_EQ(DDIDevice_GetBackBuffer(&g_backBuffer, g_device), DDI_OK);
    EXPECT_EQ(DDIDevice_GetPrimarySurface(&g_primarySurface, g_device), DDI_OK);
    EXPECT_EQ(IDI_Initialise(), DDI_OK);
    EXPECT_EQ(IDIKeyboard_CreateDevice(&g_keyboard), DDI_OK);
    g_menuKeyboard = g_keyboard;
    EXPECT_EQ(IDIMouse_CreateDevice(&g_mouse), DDI_OK);
    EXPECT_EQ(SDI_Initialise(0), DDI_OK);
    g_useVideoMemory = DDIDevice_GetAvailableVidMem(g_device) > 3000000u ? 1 : 0;
}

// Input devices go before the input library, and the globals are zeroed so that no later test uses
// a stale handle.
CHeadlessDisplay::~CHeadlessDisplay() {
    IDIMouse_ReleaseDevice(&g_mouse);
    IDIKeyboard_ReleaseDevice(&g_keyboard);
    IDI_Release();
    DDI_ShutDown();
    g_device = 0;
    g_backBuffer = 0;
    g_primarySurface = 0;
    g_keyboard = 0;
    g_menuKeyboard = 0;
    g_mouse = 0;
    g_useVideoMemory = 0;
    DDI_Configure(DDISETTINGS{});
    control::SetOptions(m_savedOptions);
}

uint16_t CHeadlessDisplay::Pixel(int32_t x, int32_t y) { return static_cast<uint16_t>(PixelAt(g_backBuffer, x, y, 0)); }

int32_t CHeadlessDisplay::CountNonZero(const RECT& rect) {
    // A negative result from the count is reported as 0.
    return std::max(CountNonZeroPixels(g_backBuffer, &rect), 0);
}
