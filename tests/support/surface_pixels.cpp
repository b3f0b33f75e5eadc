/*
 * Copies or inspects surface pixels by asking DDIExt_GetPixels for a base pointer and a row pitch,
 * then addressing rows through that pitch. Each function fetches the pointer afresh and keeps none
 * between calls. A null pointer is the one sign of an unreadable surface, and each function turns
 * it into its own failure value.
 */
#include "ddi/ddi_test.h"
#include "tests/support/surface_pixels.h"

#include <algorithm>
#include <cstddef>

SurfacePixels ReadPixels(HDDISURFACE surface) {
    SurfacePixels result;
    int32_t pitch = 0;
    const uint16_t* pixels = DDIExt_GetPixels(surface, &pitch);
    if (pixels == nullptr) return result;
    result.width = static_cast<int32_t>(DDISurface_GetWidth(surface));
    result.height = static_cast<int32_t>(DDISurface_GetHeight(surface));
    for (int32_t y = 0; y < result.height; ++y) {
        // The pitch steps a uint16_t pointer, so it counts pixels, not bytes. Copying only width
        // pixels drops any padding, which lets results from surfaces of different pitch compare
        // equal.
        const uint16_t* row = pixels + static_cast<size_t>(y) * pitch;
        result.pixels.insert(result.pixels.end(), row, row + result.width);
    }
    return result;
}

uint32_t PixelAt(HDDISURFACE surface, int32_t x, int32_t y, uint32_t outside) {
    int32_t pitch = 0;
    const uint16_t* pixels = DDIExt_GetPixels(surface, &pitch);
    if (pixels == nullptr || x < 0 || y < 0 || x >= static_cast<int32_t>(DDISurface_GetWidth(surface)) ||
        y >= static_cast<int32_t>(DDISurface_GetHeight(surface))) {
        return outside;
    }
    return pixels[static_cast<size_t>(y) * pitch + x];
}

int32_t CountNonZeroPixels(HDDISURFACE surface, const RECT* rect) {
    int32_t pitch = 0;
    const uint16_t* pixels = DDIExt_GetPixels(surface, &pitch);
    if (pixels == nullptr) return -1;
    const int32_t width = static_cast<int32_t>(DDISurface_GetWidth(surface));
    const int32_t height = static_cast<int32_t>(DDISurface_GetHeight(surface));
    const RECT all{0, 0, width, height};
    const RECT& r = rect != nullptr ? *rect : all;
    // Both ends are clamped before the loops, so a rect wholly outside the surface gives empty
    // loops and 0, not -1.
    const int32_t right = std::min<int32_t>(r.right, width);
    const int32_t bottom = std::min<int32_t>(r.bottom, height);
    int32_t count = 0;
    for (int32_t y = std::max<int32_t>(r.top, 0); y < bottom; ++y) {
        for (int32_t x = std::max<int32_t>(r.left, 0); x < right; ++x) {
            count += pixels[static_cast<size_t>(y) * pitch + x] != 0;
        }
    }
    return count;
}
