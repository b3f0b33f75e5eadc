// Decodes a Windows BMP file (8-bit palettised or 24-bit, uncompressed, bottom-up or top-down) to
// RGB565 (r >> 3, g >> 2, b >> 3). Every read is checked against the data's size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ddi {

class CBmpDecoder {
public:
    struct Image {
        int32_t width = 0;
        int32_t height = 0;
        std::vector<uint16_t> pixels;  // top row first, width pixels a row
    };

    // A file that Read has checked whole: what DecodeInto needs to turn it into pixels.
    struct Layout {
        int32_t width = 0;
        int32_t height = 0;
        int32_t bits = 0;
        bool topDown = false;
        size_t stride = 0;              // bytes a file row
        const uint8_t* rows = nullptr;  // the first row in the file
        uint16_t palette[256] = {};
    };

    // False, with a reason in `error`, for a damaged, truncated or unsupported file.
    static bool Decode(const uint8_t* data, size_t size, Image& out, std::string& error);
    // Every check of Decode (headers, sizes, every colour index) without making the pixels. The
    // layout points into data, which must outlive it.
    static bool Read(const uint8_t* data, size_t size, Layout& out, std::string& error);
    // Writes the width x height pixels of a file Read accepted, top row first.
    static void DecodeInto(const Layout& layout, uint16_t* pixels);

    static uint16_t ToRgb565(uint8_t r, uint8_t g, uint8_t b) {
        return static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
    }
};

}  // namespace ddi
