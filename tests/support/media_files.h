// Small hand-made BMP and WAVE files for tests.
#pragma once

#include <cstdint>
#include <vector>

namespace media_files {

inline void Put16(std::vector<uint8_t>& v, size_t at, uint32_t x) {
    v[at] = static_cast<uint8_t>(x);
    v[at + 1] = static_cast<uint8_t>(x >> 8);
}
inline void Put32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
    Put16(v, at, x & 0xFFFF);
    Put16(v, at + 2, x >> 16);
}

// A copy of `file` with a 2- or 4-byte little-endian field at `at` overwritten: a damaged header.
inline std::vector<uint8_t> Patched(std::vector<uint8_t> file, size_t at, uint32_t value, int bytes) {
    if (bytes == 2)
        Put16(file, at, value);
    else
        Put32(file, at, value);
    return file;
}

struct Rgb {
    uint8_t r, g, b;
};

// A 24-bit BMP of the pixels given top row first; rows stored bottom-up unless topDown.
inline std::vector<uint8_t> Bmp24(int width, int height, const std::vector<Rgb>& pixels, bool topDown = false) {
    const size_t stride = (static_cast<size_t>(width) * 3 + 3) / 4 * 4;
    std::vector<uint8_t> v(54 + stride * height, 0);
    v[0] = 'B';
    v[1] = 'M';
    Put32(v, 2, static_cast<uint32_t>(v.size()));
    Put32(v, 10, 54);
    Put32(v, 14, 40);
    Put32(v, 18, static_cast<uint32_t>(width));
    Put32(v, 22, static_cast<uint32_t>(topDown ? -height : height));
    Put16(v, 26, 1);
    Put16(v, 28, 24);
    for (int y = 0; y < height; ++y) {
        const size_t row = 54 + stride * static_cast<size_t>(topDown ? y : height - 1 - y);
        for (int x = 0; x < width; ++x) {
            const Rgb& p = pixels[static_cast<size_t>(y) * width + x];
            v[row + 3 * x] = p.b;
            v[row + 3 * x + 1] = p.g;
            v[row + 3 * x + 2] = p.r;
        }
    }
    return v;
}

// An 8-bit BMP with the palette and the colour indices given top row first.
inline std::vector<uint8_t> Bmp8(int width, int height, const std::vector<Rgb>& palette,
                                 const std::vector<uint8_t>& indices, bool topDown = false) {
    const size_t stride = (static_cast<size_t>(width) + 3) / 4 * 4;
    const size_t offset = 54 + palette.size() * 4;
    std::vector<uint8_t> v(offset + stride * height, 0);
    v[0] = 'B';
    v[1] = 'M';
    Put32(v, 2, static_cast<uint32_t>(v.size()));
    Put32(v, 10, static_cast<uint32_t>(offset));
    Put32(v, 14, 40);
    Put32(v, 18, static_cast<uint32_t>(width));
    Put32(v, 22, static_cast<uint32_t>(topDown ? -height : height));
    Put16(v, 26, 1);
    Put16(v, 28, 8);
    Put32(v, 46, static_cast<uint32_t>(palette.size()));
    for (size_t i = 0; i < palette.size(); ++i) {
        v[54 + 4 * i] = palette[i].b;
        v[54 + 4 * i + 1] = palette[i].g;
        v[54 + 4 * i + 2] = palette[i].r;
    }
    for (int y = 0; y < height; ++y) {
        const size_t row = offset + stride * static_cast<size_t>(topDown ? y : height - 1 - y);
        for (int x = 0; x < width; ++x) v[row + x] = indices[static_cast<size_t>(y) * width + x];
    }
    return v;
}

// A PCM WAVE file whose header gives `channels` channels of `bits`-bit samples at `rate`, followed
// by `dataBytes` zero bytes. Any channel count, 0 included, for headers that must be refused.
inline std::vector<uint8_t> SilentWave(uint32_t rate, int bits, int channels, size_t dataBytes) {
    std::vector<uint8_t> v(44 + dataBytes, 0);
    const char* tags[] = {"RIFF", "WAVE", "fmt ", "data"};
    const size_t at[] = {0, 8, 12, 36};
    for (int i = 0; i < 4; ++i) {
        for (int k = 0; k < 4; ++k) v[at[i] + k] = static_cast<uint8_t>(tags[i][k]);
    }
    const uint32_t blockBytes = static_cast<uint32_t>(channels * bits / 8);
    Put32(v, 4, static_cast<uint32_t>(v.size() - 8));
    Put32(v, 16, 16);
    Put16(v, 20, 1);
    Put16(v, 22, static_cast<uint32_t>(channels));
    Put32(v, 24, rate);
    Put32(v, 28, rate * blockBytes);
    Put16(v, 32, blockBytes);
    Put16(v, 34, static_cast<uint32_t>(bits));
    Put32(v, 40, static_cast<uint32_t>(dataBytes));
    return v;
}

// A mono PCM WAVE file; samples are raw values (0..255 for 8 bits, signed for 16 bits).
inline std::vector<uint8_t> Wave(int rate, int bits, const std::vector<int32_t>& samples) {
    std::vector<uint8_t> v = SilentWave(static_cast<uint32_t>(rate), bits, 1, samples.size() * (bits / 8));
    for (size_t i = 0; i < samples.size(); ++i) {
        if (bits == 8) {
            v[44 + i] = static_cast<uint8_t>(samples[i]);
        } else {
            Put16(v, 44 + 2 * i, static_cast<uint16_t>(static_cast<int16_t>(samples[i])));
        }
    }
    return v;
}

}  // namespace media_files
