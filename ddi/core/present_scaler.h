// Scales an RGB565 picture into a window's pixels in software: letterboxed (black bars, aspect
// kept), nearest pixel, each channel widened by bit replication. Used where the machine has no GPU
// renderer, so presenting costs one pass over the window.
#pragma once

#include <cstdint>
#include <vector>

#include "ddi/core/surface.h"

namespace ddi {

class CPresentScaler {
public:
    // Where the picture lands inside a window of that size.
    struct Area {
        int32_t x, y, width, height;
    };
    static Area Letterbox(int32_t sourceWidth, int32_t sourceHeight, int32_t windowWidth, int32_t windowHeight);

    // Into 32-bit pixels 0xFFRRGGBB (pitch in pixels).
    void ToXrgb8888(const CSurface& source, uint32_t* window, int32_t windowWidth, int32_t windowHeight,
                    int32_t pitch);
    // Into RGB565 pixels (pitch in pixels).
    void ToRgb565(const CSurface& source, uint16_t* window, int32_t windowWidth, int32_t windowHeight,
                  int32_t pitch);

    static uint32_t Widen(uint16_t pixel) {
        const uint32_t r = pixel >> 11, g = (pixel >> 5) & 0x3F, b = pixel & 0x1F;
        return 0xFF000000u | (((r << 3) | (r >> 2)) << 16) | (((g << 2) | (g >> 4)) << 8) | ((b << 3) | (b >> 2));
    }

private:
    // Rebuilds the column and row maps when a size changes.
    void Prepare(const CSurface& source, int32_t windowWidth, int32_t windowHeight);

    int32_t m_sourceWidth = -1, m_sourceHeight = -1, m_windowWidth = -1, m_windowHeight = -1;
    Area m_area{};
    std::vector<int32_t> m_columns;  // source x for each picture column
    std::vector<int32_t> m_rows;     // source y for each picture row
};

}  // namespace ddi
