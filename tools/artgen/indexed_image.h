// An 8-bit palettised picture: index 0 is black and stands for transparency; every other entry is
// kept visible after a reduction to RGB565.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "tools/artgen/canvas.h"

namespace artgen {

struct IndexedImage {
    int width = 0, height = 0;
    std::array<uint32_t, 256> palette{};  // 0xRRGGBB
    std::vector<uint8_t> pixels;          // top row first
};

// Lifts a colour that would vanish as RGB565 0 just above that threshold.
uint32_t Visible(uint32_t rgb);
uint32_t PackRgb(Rgb c);

// Pixels with coverage below alphaCut become index 0; the rest get an adaptive palette (median
// cut, at most 255 colours) of their colour composited over black.
IndexedImage Quantize(const Canvas& canvas, float alphaCut = 0.4f);

}  // namespace artgen
