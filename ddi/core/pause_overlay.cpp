/*
 * Builds the paused picture in a surface of its own: Compose copies the source, halves the
 * brightness of a centred band and stamps the letters over it from the bit patterns in kGlyphs.
 * The band must be darkened before the letters are drawn, or they would be dimmed too. Both
 * drawing helpers clip to the surface, so a picture smaller than the band works.
 */
#include "ddi/core/pause_overlay.h"

#include <algorithm>
#include <cstring>

namespace ddi {

namespace {

// The letters of the word, five columns by seven rows, the top row first, bit 4 the left column.
constexpr uint8_t kGlyphs[6][7] = {
    {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10},  // P
    {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11},  // A
    {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E},  // U
    {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E},  // S
    {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F},  // E
    {0x1E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1E},  // D
};
constexpr int32_t kLetters = 6;
constexpr int32_t kGlyphColumns = 5;
constexpr int32_t kGlyphRows = 7;
constexpr int32_t kAdvance = kGlyphColumns + 1;  // a blank column between letters

void Darken(CSurface& s, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    x0 = std::max(x0, 0), y0 = std::max(y0, 0);
    x1 = std::min(x1, s.Width()), y1 = std::min(y1, s.Height());
    for (int32_t y = y0; y < y1; ++y) {
        uint16_t* row = s.Row(y);
        // The shift moves each field's lowest bit into the top of the field below; the mask clears
        // bits 15, 10 and 4 to remove it. White 0xFFFF becomes 0x7BEF.
        for (int32_t x = x0; x < x1; ++x) row[x] = static_cast<uint16_t>((row[x] >> 1) & 0x7BEF);
    }
}

void Block(CSurface& s, int32_t x0, int32_t y0, int32_t size, uint16_t colour) {
    for (int32_t y = std::max(y0, 0); y < std::min(y0 + size, s.Height()); ++y) {
        uint16_t* row = s.Row(y);
        for (int32_t x = std::max(x0, 0); x < std::min(x0 + size, s.Width()); ++x) row[x] = colour;
    }
}

}  // namespace

// The last letter has no blank column after it, hence the minus one: (6 * 6 - 1) * 6 = 210 wide
// and 42 high, at (215, 219) in a 640 x 480 picture.
void CPauseOverlay::TextBox(int32_t width, int32_t height, int32_t& x, int32_t& y, int32_t& w, int32_t& h) {
    w = (kLetters * kAdvance - 1) * kCell;
    h = kGlyphRows * kCell;
    x = (width - w) / 2;
    y = (height - h) / 2;
}

const CSurface& CPauseOverlay::Compose(const CSurface& picture) {
    if (picture.Lost()) return picture;
    // The surface is reused until the picture size changes, which then invalidates references
    // returned earlier.
    if (!m_composed || m_composed->Width() != picture.Width() || m_composed->Height() != picture.Height())
        m_composed = std::make_unique<CSurface>(picture.Width(), picture.Height(), false);
    CSurface& out = *m_composed;
    std::memcpy(out.Pixels(), picture.Pixels(), static_cast<size_t>(picture.Width()) * picture.Height() * 2);
    const int32_t bandX = (picture.Width() - kBandWidth) / 2, bandY = (picture.Height() - kBandHeight) / 2;
    Darken(out, bandX, bandY, bandX + kBandWidth, bandY + kBandHeight);
    int32_t x, y, w, h;
    TextBox(picture.Width(), picture.Height(), x, y, w, h);
    for (int32_t letter = 0; letter < kLetters; ++letter)
        for (int32_t row = 0; row < kGlyphRows; ++row)
            for (int32_t column = 0; column < kGlyphColumns; ++column)
                if (kGlyphs[letter][row] & (0x10 >> column))
                    Block(out, x + (letter * kAdvance + column) * kCell, y + row * kCell, kCell, kInk);
    return out;
}

}  // namespace ddi
