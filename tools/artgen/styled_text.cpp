/*
 * Draws a letter mask in three layers from back to front: shadow, outline, then the bevelled
 * gradient fill. Dilate makes the grown mask that shadow and outline share; it is larger than the
 * letters by the same border on each side, and DrawStyled derives that border from the widths to
 * keep the layers aligned.
 */
#include "tools/artgen/styled_text.h"

#include <cmath>

namespace artgen {

Mask Dilate(const Mask& m, float radius) {
    const int r = int(std::ceil(radius)) + 1;
    Mask out;
    out.width = m.width + 2 * r;
    out.height = m.height + 2 * r;
    out.cover.assign(size_t(out.width) * size_t(out.height), 0.0f);
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
            float best = 0;
            for (int dy = -r; dy <= r; ++dy) {
                for (int dx = -r; dx <= r; ++dx) {
                    // Soft edge of the disc: with radius 2, a distance of 1 counts fully, 2 counts
                    // half and 2.5 or more not at all.
                    const float reach = Clamp01(radius + 0.5f - std::sqrt(float(dx * dx + dy * dy)));
                    if (reach <= 0) continue;
                    // Taking the maximum instead of a sum keeps the cover from exceeding that of
                    // the source; At gives 0 outside the mask.
                    best = std::max(best, m.At(x - r + dx, y - r + dy) * reach);
                }
            }
            out.cover[size_t(y) * size_t(out.width) + size_t(x)] = best;
        }
    }
    return out;
}

void DrawStyled(Canvas& canvas, const Mask& m, int ox, int oy, const LetterStyle& style) {
    const Mask grown = Dilate(m, style.outlineRadius);
    const int r = (grown.width - m.width) / 2;
    // The shadow gets its own full pass, so it cannot darken the outline of a neighbouring letter.
    for (int y = 0; y < grown.height; ++y) {
        for (int x = 0; x < grown.width; ++x) {
            const float a = grown.At(x, y);
            if (a > 0) {
                canvas.Blend(ox - r + x + style.shadowOffset, oy - r + y + style.shadowOffset, style.shadow, a);
            }
        }
    }
    for (int y = 0; y < grown.height; ++y) {
        for (int x = 0; x < grown.width; ++x) {
            const float a = grown.At(x, y);
            if (a > 0) canvas.Blend(ox - r + x, oy - r + y, style.outline, a);
        }
    }
    const int b = style.bevelWidth;
    for (int y = 0; y < m.height; ++y) {
        for (int x = 0; x < m.width; ++x) {
            const float a = m.At(x, y);
            if (a <= 0) continue;
            Rgb c = Ramp(style.fill, float(y) / float(std::max(1, m.height - 1)));
            // Edges facing the light (upper left) brighten, the others darken.
            const float slope = m.At(x + b, y + b) - m.At(x - b, y - b);
            // With bevel 0.6, a full upper left edge has slope 1 and goes 60 percent to white; a
            // lower right edge has slope -1 and is multiplied by 0.58.
            if (slope > 0) {
                c = Mix(c, Rgb{255, 255, 255}, Clamp01(slope * style.bevel));
            } else {
                c = c * (1.0f + slope * style.bevel * 0.7f);
            }
            canvas.Blend(ox + x, oy + y, c, a);
        }
    }
}

}  // namespace artgen
