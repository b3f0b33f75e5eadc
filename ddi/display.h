// The media library's display device: a back buffer shown scaled in the window, and its primary
// surface.
#pragma once

#include <cstdint>

#include "ddi/types.h"

// 1 when a usable device exists.
DDIRESULT DDI_EnumerateDevices();
// Device 0, or 0 if none.
HDDIDEVICE DDI_GetDevice(int32_t index);
// Sets up a width x height back buffer and primary surface shown desktop full-screen, scaled in (the
// game asks for 640 x 480 x 16). 20 unless bitsPerPixel is 16 and both sides are 1 to 8192, or when
// the display cannot be set up; 4 without memory. The same size again keeps both surfaces.
DDIRESULT DDIDevice_SetupFullScreen(int32_t width, int32_t height, int32_t bitsPerPixel, HDDIDEVICE device);
// As DDIDevice_SetupFullScreen, for windowed showing: the back buffer is size[0] x size[1] (20 when
// size is nullptr); originAndSize (x, y, width, height) and backBuffers are not used.
DDIRESULT DDIDevice_SetupWindowed(const int32_t* originAndSize, const int32_t* size, int32_t backBuffers,
                                  HDDIDEVICE device);
// The device's primary surface, 20 before the set-up. What is shown is always the back buffer:
// Flip copies nothing into it.
DDIRESULT DDIDevice_GetPrimarySurface(HDDISURFACE* surface, HDDIDEVICE device);
// The device's back buffer, 20 before the set-up.
DDIRESULT DDIDevice_GetBackBuffer(HDDISURFACE* surface, HDDIDEVICE device);
// Bytes of the video-memory budget still free (8 MB unless a test set another).
uint32_t DDIDevice_GetAvailableVidMem(HDDIDEVICE device);
// Shows the back buffer: presents it scaled to the window and waits for the vertical blank (or paces
// live runs to 60 Hz). With the virtual clock or headless, returns at once. Writes the pictures the
// settings ask for at this frame (a picture that cannot be written is named on stderr).
// A lost back buffer shows black, is re-created cleared and gives 21.
DDIRESULT DDIDevice_Flip(HDDIDEVICE device, int32_t wait);
// True while the back buffer still holds the picture of the last Flip: nothing has drawn into it
// since, and neither it nor the device was lost (a reset noticed here marks the surfaces lost, as
// Flip does). Flipping it again shows it again (only where the window lost it, or with the pause
// overlay changed) without drawing it anew.
bool DDIDevice_PictureKept(HDDIDEVICE device);
