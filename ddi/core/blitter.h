// The pixel loops: copies, nearest-pixel stretches and fills between RGB565 surfaces, clipped to
// the destination. Rectangles are left, top, right, bottom with right and bottom exclusive. A keyed
// source skips its key colour. The caller checks that neither surface is lost.
#pragma once

#include <cstdint>
#include <vector>

#include "ddi/core/surface.h"
#include "platform/win32.h"

namespace ddi {

class CBlitter {
public:
    // Copies source (or its part sourceRect, cut to the source) to (x, y) of destination.
    static void Blit(CSurface& destination, int32_t x, int32_t y, const CSurface& source, const RECT* sourceRect);
    // Scales source (or sourceRect) into destRect, sampling each destination pixel's centre.
    static void StretchBlit(CSurface& destination, const RECT& destRect, const CSurface& source,
                            const RECT* sourceRect);
    // Fills the surface (or rect of it) with the colour.
    static void Fill(CSurface& destination, uint16_t colour, const RECT* rect);

private:
    static std::vector<int32_t> s_columns;  // stretch x-step table, reused between calls
};

}  // namespace ddi
