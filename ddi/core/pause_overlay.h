// "PAUSED" over the frozen picture while the game is paused: drawn by the presenter on a copy, so
// the game's own back buffer stays as the game drew it.
#pragma once

#include <cstdint>
#include <memory>

#include "ddi/core/surface.h"

namespace ddi {

class CPauseOverlay {
public:
    // Big white capitals 6 x 7 glyph cells of kCell pixels, centred on the picture, over a band
    // where the picture shows at half brightness.
    static constexpr int32_t kCell = 6;
    static constexpr int32_t kBandWidth = 264;
    static constexpr int32_t kBandHeight = 78;
    static constexpr uint16_t kInk = 0xFFFF;

    // The picture with the overlay; the picture itself is not changed. The result lives until the
    // next call. A lost picture gives itself.
    const CSurface& Compose(const CSurface& picture);

    // Where the word lies in a picture of that size (left, top; width and height in pixels).
    static void TextBox(int32_t width, int32_t height, int32_t& x, int32_t& y, int32_t& w, int32_t& h);

private:
    std::unique_ptr<CSurface> m_composed;
};

}  // namespace ddi
