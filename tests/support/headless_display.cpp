#include "tests/support/headless_display.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "common/globals.h"

CHeadlessDisplay::CHeadlessDisplay(platform::Options options) : m_savedOptions(platform::GetOptions()) {
    platform::ResetForTest();
    options.headless = true;
    platform::SetOptions(options);
    DDISETTINGS settings;
    settings.headless = true;
    settings.frameMs = options.frameMs;
    for (const platform::Shot& shot : options.shots) settings.shots.push_back({shot.frame, shot.path});
    settings.trace = &platform::TraceLine;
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
    platform::SetOptions(m_savedOptions);
}

uint16_t CHeadlessDisplay::Pixel(int32_t x, int32_t y) {
    int32_t pitch = 0;
    const uint16_t* pixels = DDIExt_GetPixels(g_backBuffer, &pitch);
    if (!pixels || x < 0 || y < 0 || x >= static_cast<int32_t>(DDISurface_GetWidth(g_backBuffer)) ||
        y >= static_cast<int32_t>(DDISurface_GetHeight(g_backBuffer))) {
        return 0;
    }
    return pixels[static_cast<size_t>(y) * pitch + x];
}

int32_t CHeadlessDisplay::CountNonZero(const RECT& rect) {
    int32_t pitch = 0;
    const uint16_t* pixels = DDIExt_GetPixels(g_backBuffer, &pitch);
    if (!pixels) return 0;
    const int32_t right = std::min<int32_t>(rect.right, static_cast<int32_t>(DDISurface_GetWidth(g_backBuffer)));
    const int32_t bottom = std::min<int32_t>(rect.bottom, static_cast<int32_t>(DDISurface_GetHeight(g_backBuffer)));
    int32_t count = 0;
    for (int32_t y = std::max(rect.top, 0); y < bottom; ++y) {
        for (int32_t x = std::max(rect.left, 0); x < right; ++x) count += pixels[static_cast<size_t>(y) * pitch + x] != 0;
    }
    return count;
}
