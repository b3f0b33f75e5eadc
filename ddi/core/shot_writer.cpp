/*
 * Turns a surface into a PNG in three steps: widen the pixels to RGB bytes, encode them into
 * memory, write the result to disk. The file is opened only after encoding succeeded, so a failed
 * encoding leaves an existing file untouched.
 */
#include "ddi/core/shot_writer.h"

#include <cstdio>
#include <vector>

#include <stb/stb_image_write.h>

namespace ddi {

bool CShotWriter::Write(const CSurface& surface, const std::string& path) {
    if (surface.Lost() || path.empty()) return false;
    const int w = surface.Width(), h = surface.Height();
    std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y) {
        const uint16_t* row = surface.Row(y);
        uint8_t* out = rgb.data() + static_cast<size_t>(y) * w * 3;
        for (int x = 0; x < w; ++x) Widen(row[x], out + 3 * x);
    }
    // Made in memory, then written and closed with every step checked: a full disk is a failure,
    // never an empty picture.
    std::vector<uint8_t> png;
    // Appends, so the encoder may deliver its output in one block or several.
    auto append = [](void* context, void* data, int size) {
        auto* out = static_cast<std::vector<uint8_t>*>(context);
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        out->insert(out->end(), bytes, bytes + size);
    };
    if (stbi_write_png_to_func(append, &png, w, h, 3, rgb.data(), w * 3) == 0 || png.empty()) return false;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    const bool written = std::fwrite(png.data(), 1, png.size(), file) == png.size();
    // The close comes first in the test so that it also runs after a short write; buffered bytes
    // may fail to reach the disk only here.
    return std::fclose(file) == 0 && written;
}

}  // namespace ddi
