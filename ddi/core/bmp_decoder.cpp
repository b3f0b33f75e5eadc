/*
 * Turns the bytes of a BMP file into RGB565 pixels in two passes, so that nothing is converted
 * until the whole file has been checked. Read tests headers, sizes, palette and colour indices and
 * fills a Layout that points into the caller's data. DecodeInto then walks that Layout with no
 * bounds tests of its own, so it must only get one that Read accepted. Decode runs both and sizes
 * the output between them.
 */
#include "ddi/core/bmp_decoder.h"

#include <algorithm>

#include "res/little_endian.h"

namespace ddi {

namespace {

// Bounds the arithmetic as well as the picture: the largest pixel block is 49152 bytes a row times
// 16384 rows, far below 64-bit overflow.
constexpr int64_t kMaxSide = 16384;

}  // namespace

// On false, out may already hold a palette or sizes, so callers must not use it.
bool CBmpDecoder::Read(const uint8_t* data, size_t size, Layout& out, std::string& error) {
    if (!data || size < 14 + 40) {
        error = "too short for a BMP header";
        return false;
    }
    if (data[0] != 'B' || data[1] != 'M') {
        error = "not a BMP file";
        return false;
    }
    const uint64_t pixelOffset = res::ReadLe32(data + 10);
    const uint64_t infoSize = res::ReadLe32(data + 14);
    // Held in 64 bits, so adding 14 to a huge header size cannot wrap round and pass the test.
    if (infoSize < 40 || 14 + infoSize > size) {
        error = "unsupported or truncated info header";
        return false;
    }
    const int64_t width = static_cast<int32_t>(res::ReadLe32(data + 18));
    const int64_t rawHeight = static_cast<int32_t>(res::ReadLe32(data + 22));
    const uint32_t planes = res::ReadLe16(data + 26);
    const uint32_t bits = res::ReadLe16(data + 28);
    const uint32_t compression = res::ReadLe32(data + 30);
    const uint64_t coloursUsed = res::ReadLe32(data + 46);
    const bool topDown = rawHeight < 0;
    const int64_t height = topDown ? -rawHeight : rawHeight;
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) {
        error = "bad picture size";
        return false;
    }
    if (planes != 1) {
        error = "bad plane count";
        return false;
    }
    if (compression != 0) {
        error = "compressed BMP not supported";
        return false;
    }
    if (bits != 8 && bits != 24) {
        error = "only 8- and 24-bit BMP supported";
        return false;
    }

    uint16_t* palette = out.palette;
    uint64_t paletteCount = 0;
    if (bits == 8) {
        paletteCount = coloursUsed == 0 ? 256 : coloursUsed;
        if (paletteCount > 256) {
            error = "bad palette size";
            return false;
        }
        const uint64_t paletteStart = 14 + infoSize;
        if (paletteStart + paletteCount * 4 > size) {
            error = "truncated palette";
            return false;
        }
        for (uint64_t i = 0; i < paletteCount; ++i) {
            const uint8_t* e = data + paletteStart + i * 4;  // blue, green, red, reserved
            palette[i] = ToRgb565(e[2], e[1], e[0]);
        }
    }
    // File rows are padded to a multiple of four bytes: 5 pixels of 8 bits are 40 bits, (40 + 31)
    // / 32 = 2 words, so 8 bytes.
    const uint64_t stride = ((static_cast<uint64_t>(width) * bits + 31) / 32) * 4;
    // The offset is compared with size before the subtraction, which would otherwise wrap.
    if (pixelOffset < 14 + infoSize || pixelOffset > size || stride * height > size - pixelOffset) {
        error = "truncated pixel data";
        return false;
    }

    out.width = static_cast<int32_t>(width);
    out.height = static_cast<int32_t>(height);
    out.bits = static_cast<int32_t>(bits);
    out.topDown = topDown;
    out.stride = static_cast<size_t>(stride);
    out.rows = data + pixelOffset;
    if (bits == 8 && paletteCount < 256) {
        // Indices at or past the palette's end: only a short palette can have them.
        for (int64_t y = 0; y < height; ++y) {
            const uint8_t* row = out.rows + static_cast<uint64_t>(y) * stride;
            uint8_t highest = 0;
            for (int64_t x = 0; x < width; ++x) highest = std::max(highest, row[x]);
            if (highest >= paletteCount) {
                error = "colour index outside the palette";
                return false;
            }
        }
    }
    return true;
}

void CBmpDecoder::DecodeInto(const Layout& layout, uint16_t* pixels) {
    const int64_t width = layout.width, height = layout.height;
    for (int64_t y = 0; y < height; ++y) {
        // Bottom-up files store the last row first: with height 3, output row 0 comes from file
        // row 2.
        const int64_t fileRow = layout.topDown ? y : height - 1 - y;
        const uint8_t* src = layout.rows + static_cast<uint64_t>(fileRow) * layout.stride;
        uint16_t* dst = pixels + y * width;
        if (layout.bits == 8) {
            for (int64_t x = 0; x < width; ++x) dst[x] = layout.palette[src[x]];
        } else {
            for (int64_t x = 0; x < width; ++x) dst[x] = ToRgb565(src[3 * x + 2], src[3 * x + 1], src[3 * x]);
        }
    }
}

bool CBmpDecoder::Decode(const uint8_t* data, size_t size, Image& out, std::string& error) {
    Layout layout;
    // A rejected file returns before out is touched, so the caller's image keeps its old contents.
    if (!Read(data, size, layout, error)) return false;
    out.width = layout.width;
    out.height = layout.height;
    out.pixels.resize(static_cast<size_t>(layout.width) * static_cast<size_t>(layout.height));
    DecodeInto(layout, out.pixels.data());
    return true;
}

}  // namespace ddi
