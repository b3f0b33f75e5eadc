// What tests and benchmarks read and set inside the media library, beyond its calls (library
// ddi_test; the game links none of it).
#pragma once

#include <cstdint>

#include "ddi/types.h"

// Read access to a surface's RGB565 pixels; pitch in pixels. nullptr for a bad or lost surface.
const uint16_t* DDIExt_GetPixels(HDDISURFACE surface, int32_t* pitch);
// Marks one surface lost (0: every surface), as when the display device is reset.
void DDIExt_MarkLost(HDDISURFACE surface);
// Sets the video-memory budget in bytes (default 8 MB); takes effect for later loads.
void DDIExt_SetVidMemBudget(uint32_t bytes);
// Kept scaled copies of keyed stretches: the room for them in bytes (0 keeps none; drops every copy
// held), and what they did since the library was set up.
struct DDISCALEDCOPYCOUNTS {
    int64_t hits, misses, made, evicted;
    uint64_t bytes;  // held now
};
void DDIExt_SetScaledCopyCapacity(uint32_t bytes);
DDISCALEDCOPYCOUNTS DDIExt_ScaledCopyCounts();
// Number of surfaces currently alive (created or loaded, not released; the device's own not counted).
int32_t DDIExt_LiveSurfaceCount();
// Copies of the sound now playing; total copies started since SDI_Initialise, over all sounds.
int32_t DDIExt_PlayingCopies(HSDISOUND sound);
int64_t DDIExt_StartCount();
// Headless sound device only: mixes the next `frames` samples (signed 16-bit mono at
// DDIExt_AudioRate ()) into out and returns how many; 0 when live or without SDI_Initialise.
// Each Flip also lets the headless device consume the samples of the frame's time: frameMs
// milliseconds with the virtual clock, else the real time since the previous Flip (at most 250 ms).
int32_t DDIExt_MixForTest(int16_t* out, int32_t frames);
// Sample rate of the open sound device; 0 when none is open.
int32_t DDIExt_AudioRate();
