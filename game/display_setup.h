// Display, input and sound set-up at start-up and the release of the devices at shutdown.
#pragma once

#include <cstdint>

// How each device came up at a set-up: DDI_OK, or the code of the call that failed (for input the
// first of the input system, keyboard and mouse that failed).
struct DeviceResults {
    int32_t display = 1;
    int32_t input = 1;
    int32_t sound = 1;
};

// What a replay asks of the set-up: the recorded run's results, so that a device that failed then is
// not asked for and fails again with its code (its boxes shown as they were), and a sound device that
// worked then always comes up (silent when this machine has none); the recorded frame times for the
// in-memory sound device; and, shown in a window, which frames are presented (the pointer is never
// taken).
struct DeviceReplay {
    DeviceResults recorded;
    double (*frameTime)() = nullptr;
    bool (*showFrame)() = nullptr;
};

// Hands the media library the run's settings (from the options: headless, virtual clock, pictures;
// its records go to the trace), then sets up the display device, back buffer, keyboard, mouse and
// sound and decides whether pictures may go to video memory. Returns 1, or the code of the display
// step that failed (0 when there is no device). Input and sound failures only show a box.
int32_t SetupDisplay();

// The results of the last SetupDisplay (all DDI_OK before one ran).
DeviceResults LastDeviceResults();
// Makes every later SetupDisplay replay these results; nullptr for a live set-up again.
void SetDeviceReplay(const DeviceReplay* replay);

// Releases mouse and keyboard, clears g_menuKeyboard and shuts the media library down; last at exit.
void ReleaseDevices();
