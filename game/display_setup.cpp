#include "game/display_setup.h"

#include <cstdio>

#include "common/globals.h"
#include "platform/platform.h"
#include "platform/win32.h"

namespace {

// The media library's settings for this run: the options' headless, virtual clock and pictures,
// and the trace file for its records.
DDISETTINGS MediaSettings(const platform::Options& options) {
    DDISETTINGS settings;
    settings.headless = options.headless;
    settings.frameMs = options.frameMs;
    for (const platform::Shot& shot : options.shots) settings.shots.push_back({shot.frame, shot.path});
    settings.trace = &platform::TraceLine;
    settings.integerScale = options.integerScale;
    settings.presenter = options.presenter == "pixels"     ? DDI_PRESENT_PIXELS
                         : options.presenter == "renderer" ? DDI_PRESENT_RENDERER
                                                           : DDI_PRESENT_AUTO;
    return settings;
}

void ShowCode(const char* format, int32_t code) {
    char text[256];
    std::snprintf(text, sizeof text, format, code);
    MessageBoxA(nullptr, text, nullptr, MB_OK);
}

}  // namespace

int32_t SetupDisplay() {
    DDI_Configure(MediaSettings(platform::GetOptions()));
    int32_t result = DDI_EnumerateDevices();
    if (result != DDI_OK) {
        MessageBoxA(nullptr, "Failed enum", nullptr, MB_OK);
        return result;
    }
    g_device = DDI_GetDevice(0);
    if (g_device == 0) return 0;

    if (g_fullScreen == 1) {
        result = DDIDevice_SetupFullScreen(g_screenWidth, g_screenHeight, 16, g_device);
    } else {
        const int32_t originAndSize[4] = {0, 0, g_screenWidth, g_screenHeight};
        result = DDIDevice_SetupWindowed(originAndSize, originAndSize + 2, 1, g_device);
    }
    if (result != DDI_OK) return result;

    result = DDIDevice_GetBackBuffer(&g_backBuffer, g_device);
    if (result != DDI_OK) return result;
    result = DDIDevice_GetPrimarySurface(&g_primarySurface, g_device);
    if (result != DDI_OK) return result;

    result = IDI_Initialise();
    if (result != DDI_OK) ShowCode("idi init failed = %d", result);
    result = IDIKeyboard_CreateDevice(&g_keyboard);
    if (result != DDI_OK) ShowCode("create key failed = %d", result);
    g_menuKeyboard = g_keyboard;
    result = IDIMouse_CreateDevice(&g_mouse);
    if (result != DDI_OK) ShowCode("create mouse failed = %d", result);
    result = SDI_Initialise(0);
    if (result != DDI_OK) ShowCode("create sound  failed = %d", result);

    g_useVideoMemory = static_cast<uint32_t>(DDIDevice_GetAvailableVidMem(g_device)) > 3000000u ? 1 : 0;
    return 1;
}

void ReleaseDevices() {
    IDIMouse_ReleaseDevice(&g_mouse);
    IDIKeyboard_ReleaseDevice(&g_keyboard);
    g_menuKeyboard = 0;
    IDI_Release();
    DDI_ShutDown();
}
