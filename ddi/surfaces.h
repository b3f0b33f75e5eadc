// The media library's surfaces: 16-bit (RGB565) pictures with an optional transparent colour, and
// the blits between them. Pictures are the executable's embedded bitmap resources, found by name
// without regard to case.
#pragma once

#include <cstdint>

#include "ddi/types.h"
#include "platform/win32.h"

// Surface placement for LoadBitmap / CreateSurface.
constexpr int32_t DDI_SYSTEM_MEMORY = 0;
constexpr int32_t DDI_VIDEO_MEMORY = 1;

// Loads the named bitmap resource (8-bit palettised or 24-bit BMP) as RGB565: 1, or 4 when
// placement 1 (drawn on the video-memory budget) does not fit or the handle table runs out; 0 for
// a missing picture and for a damaged one (named on stderr). On failure *surface is 0.
DDIRESULT DDISurface_LoadBitmap(const char* name, int32_t placement, HDDIDEVICE device, HDDISURFACE* surface);
// A new surface of that size (1 to 16384 a side), filled with colour 0: 1 when it was made, 0 on
// every failure (bad arguments, video memory or the handle table run out). On failure *surface is 0.
DDIRESULT DDISurface_CreateSurface(int32_t width, int32_t height, int32_t placement, HDDIDEVICE device,
                                   HDDISURFACE* surface);
// Frees the surface and sets *surface to 0 (the device's two surfaces stay until the shut-down).
DDIRESULT DDISurface_Release(HDDISURFACE* surface);
// Re-creates a lost surface (its pixels stay gone until loaded or drawn again); 1 otherwise too.
DDIRESULT DDISurface_RestoreSurface(HDDISURFACE surface);
// The surface's size in pixels; 0 for a bad handle.
uint32_t DDISurface_GetWidth(HDDISURFACE surface);
uint32_t DDISurface_GetHeight(HDDISURFACE surface);
// Colour `colour` (the game always passes 0, black) becomes transparent in blits from the surface.
DDIRESULT DDISurface_SetColourKey(uint32_t colour, HDDISURFACE surface);
// Blits from the surface copy every pixel again.
DDIRESULT DDISurface_RemoveColourKey(HDDISURFACE surface);
// Copies source (or the part sourceRect, right and bottom exclusive) to (x, y) of destination,
// clipped to the destination; keyed pixels are skipped. 21 if either surface is lost.
DDIRESULT DDISurface_Blit(int32_t x, int32_t y, const RECT* sourceRect, HDDISURFACE destination, HDDISURFACE source);
// Scales the whole source (or sourceRect) into destRect (nullptr: the whole destination; nearest
// pixel), clipped to the destination; keyed pixels are skipped. 21 if either surface is lost.
DDIRESULT DDISurface_StretchBlit(const RECT* destRect, const RECT* sourceRect, HDDISURFACE destination,
                                 HDDISURFACE source);
// Fills the surface (or destRect of it) with the colour. 21 if the surface is lost.
DDIRESULT DDISurface_ColourBlit(uint32_t colour, const RECT* destRect, HDDISURFACE surface);
