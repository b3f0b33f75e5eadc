// Display, input and sound set-up at start-up and the release of the devices at shutdown.
#pragma once

#include <cstdint>

// Hands the media library the run's settings (from the options: headless, virtual clock, pictures;
// its records go to the trace), then sets up the display device, back buffer, keyboard, mouse and
// sound and decides whether pictures may go to video memory. Returns 1, or the code of the display step that failed (0 when there is no
// device). Input and sound failures only show a box.
int32_t SetupDisplay();

// Releases mouse and keyboard, clears g_menuKeyboard and shuts the media library down; last at exit.
void ReleaseDevices();
