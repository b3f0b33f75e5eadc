#include "ddi/core/shot_writer.h"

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
    return stbi_write_png(path.c_str(), w, h, 3, rgb.data(), w * 3) != 0;
}

}  // namespace ddi
