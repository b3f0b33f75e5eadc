// Writes an RGB565 surface as a PNG picture, each channel widened to 8 bits by bit replication.
#pragma once

#include <string>

#include "ddi/core/surface.h"

namespace ddi {

class CShotWriter {
public:
    // False when the file cannot be written (or the surface has no pixels).
    static bool Write(const CSurface& surface, const std::string& path);
    static void Widen(uint16_t pixel, uint8_t rgb[3]) {
        const uint32_t r = pixel >> 11, g = (pixel >> 5) & 0x3F, b = pixel & 0x1F;
        rgb[0] = static_cast<uint8_t>((r << 3) | (r >> 2));
        rgb[1] = static_cast<uint8_t>((g << 2) | (g >> 4));
        rgb[2] = static_cast<uint8_t>((b << 3) | (b >> 2));
    }
};

}  // namespace ddi
