// The pixel loops: copies, nearest-pixel stretches and fills between RGB565 surfaces, clipped to
// the destination. Rectangles are left, top, right, bottom with right and bottom exclusive. A keyed
// source skips its key colour. The caller checks that neither surface is lost.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "ddi/core/scaled_copy_cache.h"
#include "ddi/core/surface.h"
#include "platform/win32.h"

namespace ddi {

class CBlitter {
public:
    CBlitter() = default;
    // Capacity 0 keeps no scaled copies.
    explicit CBlitter(size_t cacheCapacity) : m_cache(cacheCapacity) {}

    // Copies source (or its part sourceRect, cut to the source) to (x, y) of destination.
    static void Blit(CSurface& destination, int32_t x, int32_t y, const CSurface& source, const RECT* sourceRect);
    // Scales source (or sourceRect) into destRect, sampling each destination pixel's centre: column c
    // of destRect shows source column left + (2c + 1) * sourceWidth / (2 * destWidth), rows alike.
    // A keyed stretch of the same pixels, part and size is drawn from a kept copy from its third
    // time on (see CScaledCopyCache): the same pixels either way.
    void StretchBlit(CSurface& destination, const RECT& destRect, const CSurface& source, const RECT* sourceRect);
    // Fills the surface (or rect of it) with the colour.
    static void Fill(CSurface& destination, uint16_t colour, const RECT* rect);

    // Drops the scaled copies of a surface that is released, lost or reloaded; of every surface.
    void Forget(const CSurface& surface) { m_cache.Forget(surface); }
    void ForgetAll() { m_cache.Clear(); }
    // A new, empty cache of that capacity (its counts from 0); the blitter's working room is kept.
    void SetCacheCapacity(size_t bytes) { m_cache = CScaledCopyCache(bytes); }
    const CScaledCopyCache& Cache() const { return m_cache; }

private:
    struct Area {
        int32_t left, top, right, bottom;
    };
    // The stretch itself; keyed false copies every sample, the key colour too.
    void Stretch(CSurface& destination, const RECT& destRect, const CSurface& source, const Area& part, bool keyed);

    std::vector<int32_t> m_columns;  // source column of each visible destination column
    CScaledCopyCache m_cache;
};

}  // namespace ddi
