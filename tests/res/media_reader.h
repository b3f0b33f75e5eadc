// A minimal reader of the BMP and WAVE files held by the resources, for the tests.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace res_test {

struct Image {
    int width = 0, height = 0, bits = 0;
    std::vector<uint32_t> rgb;   // 0xRRGGBB, top row first
    std::vector<uint8_t> index;  // palette index per pixel (8-bit pictures only)
    uint32_t At(int x, int y) const { return rgb[size_t(y) * size_t(width) + size_t(x)]; }
};

struct Sound {
    int rate = 0, bits = 0, channels = 0;
    std::vector<int> samples;  // 8-bit: 0..255; 16-bit: signed
};

std::optional<Image> ReadBmp(const uint8_t* data, size_t size);
std::optional<Sound> ReadWave(const uint8_t* data, size_t size);

// The RGB565 value a colour becomes on loading.
inline uint16_t To565(uint32_t rgb) {
    return uint16_t(((rgb >> 19) & 0x1F) << 11 | ((rgb >> 10) & 0x3F) << 5 | ((rgb >> 3) & 0x1F));
}

}  // namespace res_test
