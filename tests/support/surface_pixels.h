// Reading the pixels of a surface back, for tests that check what was drawn. Any surface of the
// media library: the back buffer, a sprite's picture, a text strip.
#pragma once

#include <cstdint>
#include <vector>

#include "ddi/ddi.h"

// The RGB565 pixels of a surface, row by row; 0 x 0 and none when the surface cannot be read.
struct SurfacePixels {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint16_t> pixels;
    bool operator==(const SurfacePixels&) const = default;
};
SurfacePixels ReadPixels(HDDISURFACE surface);

// The RGB565 pixel at (x, y); `outside` when the surface cannot be read or (x, y) lies outside it.
uint32_t PixelAt(HDDISURFACE surface, int32_t x, int32_t y, uint32_t outside);

// Pixels that are not 0 inside rect (right and bottom exclusive, cut to the surface), or in the
// whole surface when rect is null; -1 when the surface cannot be read.
int32_t CountNonZeroPixels(HDDISURFACE surface, const RECT* rect = nullptr);
