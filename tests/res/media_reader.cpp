/*
 * Decodes uncompressed 8-bit and 24-bit bitmaps and PCM waves from a memory buffer into the plain
 * vectors of Image and Sound. Each reader checks the signature first, then reads little-endian
 * fields and compares the lengths they claim with the buffer before copying pixels or samples. The
 * readers share no state, and input they can't take gives nullopt instead of a partial result.
 */
#include "tests/res/media_reader.h"

#include <cstring>

#include "res/little_endian.h"

namespace res_test {

std::optional<Image> ReadBmp(const uint8_t* d, size_t size) {
    if (size < 54 || d[0] != 'B' || d[1] != 'M') return std::nullopt;
    Image img;
    img.width = int32_t(res::ReadLe32(d + 18));
    const int32_t rawHeight = int32_t(res::ReadLe32(d + 22));
    img.height = rawHeight < 0 ? -rawHeight : rawHeight;
    img.bits = res::ReadLe16(d + 28);
    const uint32_t offset = res::ReadLe32(d + 10), headerSize = res::ReadLe32(d + 14);
    if (img.width <= 0 || img.height <= 0 || (img.bits != 8 && img.bits != 24) || res::ReadLe32(d + 30) != 0) {
        return std::nullopt;
    }
    // File rows are padded to a multiple of four bytes: 47 pixels at 8 bits give (47 + 3) & ~3 =
    // 48, and 5 pixels at 24 bits take 15 bytes, padded to 16.
    const size_t stride = (size_t(img.width) * size_t(img.bits) / 8 + 3) & ~size_t(3);
    if (offset > size || stride * size_t(img.height) > size - offset) return std::nullopt;
    uint32_t palette[256] = {};
    if (img.bits == 8) {
        uint32_t colours = res::ReadLe32(d + 46);
        if (colours == 0 || colours > 256) colours = 256;
        if (14 + headerSize + colours * 4 > offset) return std::nullopt;
        for (uint32_t i = 0; i < colours; ++i) {
            const uint8_t* p = d + 14 + headerSize + i * 4;
            palette[i] = uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
        }
    }
    for (int y = 0; y < img.height; ++y) {
        // A positive height means the bottom row is stored first, so y = 0 reads the last stored
        // row; a negative height is already top-down.
        const int row = rawHeight < 0 ? y : img.height - 1 - y;
        const uint8_t* line = d + offset + size_t(row) * stride;
        for (int x = 0; x < img.width; ++x) {
            if (img.bits == 8) {
                img.index.push_back(line[x]);
                img.rgb.push_back(palette[line[x]]);
            } else {
                const uint8_t* p = line + x * 3;
                img.rgb.push_back(uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]);
            }
        }
    }
    return img;
}

std::optional<Sound> ReadWave(const uint8_t* d, size_t size) {
    if (size < 12 || std::memcmp(d, "RIFF", 4) != 0 || std::memcmp(d + 8, "WAVE", 4) != 0) return std::nullopt;
    Sound s;
    bool format = false;
    for (size_t at = 12; at + 8 <= size;) {
        const size_t length = res::ReadLe32(d + at + 4), body = at + 8;
        if (length > size - body) return std::nullopt;
        if (std::memcmp(d + at, "fmt ", 4) == 0 && length >= 16) {
            if (res::ReadLe16(d + body) != 1) return std::nullopt;  // PCM only
            s.channels = res::ReadLe16(d + body + 2);
            s.rate = int(res::ReadLe32(d + body + 4));
            s.bits = res::ReadLe16(d + body + 14);
            format = true;
        } else if (std::memcmp(d + at, "data", 4) == 0 && format) {
            // The test for at least 8 bits keeps the step from being zero, which would never end.
            // Samples of several channels stay interleaved as stored.
            for (size_t i = 0; s.bits >= 8 && i + size_t(s.bits / 8) <= length; i += size_t(s.bits / 8)) {
                s.samples.push_back(s.bits == 8 ? int(d[body + i]) : int(int16_t(res::ReadLe16(d + body + i))));
            }
            return s;
        }
        at = body + length + (length & 1);
    }
    return std::nullopt;
}

}  // namespace res_test
