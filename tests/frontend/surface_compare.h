// Pixel comparisons between surfaces, and a reference text rendering to compare with.
#pragma once

#include <cstdint>

#include "ddi/ddi.h"
#include "ddi/ddi_test.h"
#include "tests/support/surface_pixels.h"
#include "sprite/bitmap_font.h"
#include "sprite/text_sprite.h"

// True when the surface of `inner`'s size at (x, y) of `outer` holds exactly inner's pixels.
inline bool RegionEquals(HDDISURFACE outer, int32_t x, int32_t y, HDDISURFACE inner) {
    int32_t outerPitch = 0;
    int32_t innerPitch = 0;
    const uint16_t* outerPixels = DDIExt_GetPixels(outer, &outerPitch);
    const uint16_t* innerPixels = DDIExt_GetPixels(inner, &innerPitch);
    if (outerPixels == nullptr || innerPixels == nullptr) return false;
    const int32_t width = static_cast<int32_t>(DDISurface_GetWidth(inner));
    const int32_t height = static_cast<int32_t>(DDISurface_GetHeight(inner));
    if (x < 0 || y < 0 || x + width > static_cast<int32_t>(DDISurface_GetWidth(outer)) ||
        y + height > static_cast<int32_t>(DDISurface_GetHeight(outer)))
        return false;
    for (int32_t row = 0; row < height; ++row)
        for (int32_t col = 0; col < width; ++col)
            if (outerPixels[(y + row) * outerPitch + x + col] != innerPixels[row * innerPitch + col]) return false;
    return true;
}

// True when both surfaces have the same size and pixels.
inline bool SameSurface(HDDISURFACE a, HDDISURFACE b) {
    return DDISurface_GetWidth(a) == DDISurface_GetWidth(b) && DDISurface_GetHeight(a) == DDISurface_GetHeight(b) &&
           RegionEquals(a, 0, 0, b);
}

// A text sprite of `width` pixels holding `text`, as the screens render theirs.
class ReferenceText {
public:
    ReferenceText(HDDIDEVICE device, CBitmapFont* font, int32_t width, const char* text) {
        m_sprite.Init(device);
        m_sprite.SetFont(font);
        m_sprite.Create(width, font->GetCellHeight());
        m_sprite.SetText(text);
    }
    ~ReferenceText() { m_sprite.Release(); }
    HDDISURFACE Surface() const { return m_sprite.GetSurface(); }

private:
    CTextSprite m_sprite;
};
