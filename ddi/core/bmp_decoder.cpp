#include "ddi/core/bmp_decoder.h"

#include "res/little_endian.h"

namespace ddi {

namespace {

constexpr int64_t kMaxSide = 16384;

}  // namespace

bool CBmpDecoder::Decode(const uint8_t* data, size_t size, Image& out, std::string& error) {
    if (!data || size < 14 + 40) { error = "too short for a BMP header"; return false; }
    if (data[0] != 'B' || data[1] != 'M') { error = "not a BMP file"; return false; }
    const uint64_t pixelOffset = res::ReadLe32(data + 10);
    const uint64_t infoSize = res::ReadLe32(data + 14);
    if (infoSize < 40 || 14 + infoSize > size) { error = "unsupported or truncated info header"; return false; }
    const int64_t width = static_cast<int32_t>(res::ReadLe32(data + 18));
    const int64_t rawHeight = static_cast<int32_t>(res::ReadLe32(data + 22));
    const uint32_t planes = res::ReadLe16(data + 26);
    const uint32_t bits = res::ReadLe16(data + 28);
    const uint32_t compression = res::ReadLe32(data + 30);
    const uint64_t coloursUsed = res::ReadLe32(data + 46);
    const bool topDown = rawHeight < 0;
    const int64_t height = topDown ? -rawHeight : rawHeight;
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) { error = "bad picture size"; return false; }
    if (planes != 1) { error = "bad plane count"; return false; }
    if (compression != 0) { error = "compressed BMP not supported"; return false; }
    if (bits != 8 && bits != 24) { error = "only 8- and 24-bit BMP supported"; return false; }

    uint16_t palette[256] = {};
    uint64_t paletteCount = 0;
    if (bits == 8) {
        paletteCount = coloursUsed == 0 ? 256 : coloursUsed;
        if (paletteCount > 256) { error = "bad palette size"; return false; }
        const uint64_t paletteStart = 14 + infoSize;
        if (paletteStart + paletteCount * 4 > size) { error = "truncated palette"; return false; }
        for (uint64_t i = 0; i < paletteCount; ++i) {
            const uint8_t* e = data + paletteStart + i * 4;  // blue, green, red, reserved
            palette[i] = ToRgb565(e[2], e[1], e[0]);
        }
    }
    const uint64_t stride = ((static_cast<uint64_t>(width) * bits + 31) / 32) * 4;
    if (pixelOffset < 14 + infoSize || pixelOffset > size || stride * height > size - pixelOffset) {
        error = "truncated pixel data";
        return false;
    }

    out.width = static_cast<int32_t>(width);
    out.height = static_cast<int32_t>(height);
    out.pixels.assign(static_cast<size_t>(width * height), 0);
    for (int64_t y = 0; y < height; ++y) {
        const int64_t fileRow = topDown ? y : height - 1 - y;
        const uint8_t* src = data + pixelOffset + static_cast<uint64_t>(fileRow) * stride;
        uint16_t* dst = out.pixels.data() + y * width;
        if (bits == 8) {
            for (int64_t x = 0; x < width; ++x) {
                if (src[x] >= paletteCount) { error = "colour index outside the palette"; return false; }
                dst[x] = palette[src[x]];
            }
        } else {
            for (int64_t x = 0; x < width; ++x) dst[x] = ToRgb565(src[3 * x + 2], src[3 * x + 1], src[3 * x]);
        }
    }
    return true;
}

}  // namespace ddi
