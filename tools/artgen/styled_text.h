// Large lettering for the headings and logos: a gradient fill lit from the upper left, a dark
// outline and a drop shadow to the lower right.
#pragma once

#include <vector>

#include "tools/artgen/canvas.h"
#include "tools/artgen/lettering.h"

namespace artgen {

struct LetterStyle {
    std::vector<Rgb> fill;  // top to bottom of the letters
    Rgb outline{20, 10, 40};
    float outlineRadius = 2.0f;
    Rgb shadow{10, 6, 24};
    int shadowOffset = 3;
    float bevel = 0.6f;  // strength of the lit and shaded edges
    int bevelWidth = 2;
};

// Draws mask m with its top-left at (ox, oy).
void DrawStyled(Canvas& canvas, const Mask& m, int ox, int oy, const LetterStyle& style);

// The mask grown by radius pixels (soft edged).
Mask Dilate(const Mask& m, float radius);

}  // namespace artgen
