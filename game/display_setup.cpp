#include "control/trace.h"
#include "control/options.h"
#include "game/display_setup.h"

#include <cstdio>

#include "common/globals.h"
#include "platform/win32.h"

namespace {

DeviceResults g_results;
bool g_replaying = false;
DeviceReplay g_replay;

// The media library's settings for this run: the options' headless, virtual clock and pictures,
// the trace file for its records, and what a replay needs of the sound.
DDISETTINGS MediaSettings(const control::Options& options) {
    DDISETTINGS settings;
    settings.headless = options.headless;
    settings.frameMs = options.frameMs;
    for (const control::Shot& shot : options.shots) settings.shots.push_back({shot.frame, shot.path});
    settings.trace = &control::TraceLine;
    settings.integerScale = options.integerScale;
    // A verification needs the game's rules only: nothing is drawn, nothing shown.
    settings.draw = options.verifyFile.empty();
    settings.presenter = options.presenter == "pixels"     ? DDI_PRESENT_PIXELS
                         : options.presenter == "renderer" ? DDI_PRESENT_RENDERER
                                                           : DDI_PRESENT_AUTO;
    if (g_replaying) {
        settings.frameTime = g_replay.frameTime;
        settings.soundRequired = g_replay.recorded.sound == DDI_OK;
        settings.capturePointer = false;
        settings.showFrame = g_replay.showFrame;
    }
    return settings;
}

// The step's result, or in a replay the recorded failure without asking the library.
int32_t Step(int32_t recorded, int32_t (*call)()) {
    if (g_replaying && recorded != DDI_OK) return recorded;
    return call();
}

void ShowCode(const char* format, int32_t code) {
    char text[256];
    std::snprintf(text, sizeof text, format, code);
    MessageBoxA(nullptr, text, nullptr, MB_OK);
}

// The display device, back buffer and primary surface: 1, or the code of the step that failed.
int32_t SetupDisplayDevice() {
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
    return 1;
}

}  // namespace

int32_t SetupDisplay() {
    g_results = DeviceResults{};
    DDI_Configure(MediaSettings(control::GetOptions()));
    if (g_replaying && g_replay.recorded.display != DDI_OK) return g_results.display = g_replay.recorded.display;
    const int32_t display = SetupDisplayDevice();
    if (display != 1) return g_results.display = display;

    // Input: the first of its three calls that failed is the one recorded.
    auto input = [](int32_t result, const char* format) {
        if (result == DDI_OK) return;
        ShowCode(format, result);
        if (g_results.input == DDI_OK) g_results.input = result;
    };
    input(Step(g_replay.recorded.input, [] { return static_cast<int32_t>(IDI_Initialise()); }), "idi init failed = %d");
    input(IDIKeyboard_CreateDevice(&g_keyboard), "create key failed = %d");
    g_menuKeyboard = g_keyboard;
    input(IDIMouse_CreateDevice(&g_mouse), "create mouse failed = %d");
    g_results.sound = Step(g_replay.recorded.sound, [] { return static_cast<int32_t>(SDI_Initialise(0)); });
    if (g_results.sound != DDI_OK) ShowCode("create sound  failed = %d", g_results.sound);

    g_useVideoMemory = static_cast<uint32_t>(DDIDevice_GetAvailableVidMem(g_device)) > 3000000u ? 1 : 0;
    return 1;
}

DeviceResults LastDeviceResults() { return g_results; }

void SetDeviceReplay(const DeviceReplay* replay) {
    g_replaying = replay != nullptr;
    g_replay = replay != nullptr ? *replay : DeviceReplay{};
}

void ReleaseDevices() {
    IDIMouse_ReleaseDevice(&g_mouse);
    IDIKeyboard_ReleaseDevice(&g_keyboard);
    g_menuKeyboard = 0;
    IDI_Release();
    DDI_ShutDown();
}
