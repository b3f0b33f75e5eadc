// Helpers of the sprite tests: a headless device with a back buffer, hand-made bitmaps injected as
// resources, and back-buffer pixel reads.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ddi/ddi.h"
#include "ddi/ddi_test.h"
#include "res/resources.h"
#include "common/globals.h"
#include "tests/support/headless_display.h"
#include "tests/support/media_files.h"
#include "tests/support/surface_pixels.h"

namespace sprite_test {

using Rgb = media_files::Rgb;

// A 24-bit bottom-up BMP file of the given size, pixel (x, y) from `colour`.
inline std::vector<uint8_t> MakeBmp(int32_t width, int32_t height, const std::function<Rgb(int, int)>& colour) {
    std::vector<Rgb> pixels;
    pixels.reserve(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) pixels.push_back(colour(x, y));
    return media_files::Bmp24(width, height, pixels);
}

inline void AddSolidBitmap(const std::string& name, int32_t width, int32_t height, Rgb colour) {
    res::AddForTest(res::Kind::Bitmap, name, MakeBmp(width, height, [colour](int, int) { return colour; }));
}

constexpr uint16_t Rgb565(Rgb c) { return static_cast<uint16_t>(((c.r >> 3) << 11) | ((c.g >> 2) << 5) | (c.b >> 3)); }

// Pixel (x, y) of a surface as RGB565; 0xFFFF when the surface cannot be read or (x, y) is outside.
inline uint32_t Pixel(HDDISURFACE surface, int32_t x, int32_t y) { return PixelAt(surface, x, y, 0xFFFF); }

// Bounding box of the non-black pixels of a surface; empty (right < left) when all are black.
struct Box {
    int32_t left = 0, top = 0, right = -1, bottom = -1;  // inclusive
    int32_t count = 0;
};

inline Box NonBlackBox(HDDISURFACE surface) {
    Box box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN, 0};
    const int32_t w = static_cast<int32_t>(DDISurface_GetWidth(surface));
    const int32_t h = static_cast<int32_t>(DDISurface_GetHeight(surface));
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            if (Pixel(surface, x, y) != 0) {
                box.left = std::min(box.left, x);
                box.top = std::min(box.top, y);
                box.right = std::max(box.right, x);
                box.bottom = std::max(box.bottom, y);
                ++box.count;
            }
    if (box.count == 0) box = Box{};
    return box;
}

// A fresh headless display for each test, pictures in system memory unless a test says otherwise.
class DisplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_display = std::make_unique<CHeadlessDisplay>();
        ASSERT_NE(g_device, 0u);
        ASSERT_NE(g_backBuffer, 0u);
        DDIExt_SetVidMemBudget(8u << 20);
        g_useVideoMemory = 0;
    }
    void TearDown() override { m_display.reset(); }

private:
    std::unique_ptr<CHeadlessDisplay> m_display;
};

}  // namespace sprite_test
