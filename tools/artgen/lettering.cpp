/*
 * Turns text into coverage masks with FreeType. The constructor opens one font face that all the
 * methods share; Render draws and trims a line, Fit calls Render repeatedly to find a size, and
 * MonoGlyph draws a single character in one bit per pixel. Each drawing method sets the size on
 * the shared face first, so although they are const, calls on one object must not run at the same
 * time.
 */
#include "tools/artgen/lettering.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace artgen {

// Either failure ends the program, so the other methods can rely on an open face.
Lettering::Lettering(const std::string& fontPath) {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) != 0) {
        std::fprintf(stderr, "csg_artgen: FreeType does not start\n");
        std::exit(1);
    }
    if (FT_New_Face(library, fontPath.c_str(), 0, &face) != 0) {
        std::fprintf(stderr, "csg_artgen: font %s is missing (install fonts-dejavu-core)\n", fontPath.c_str());
        std::exit(1);
    }
    library_ = library;
    face_ = face;
}

Lettering::~Lettering() {
    // The face goes first, since closing the library also destroys the faces it still holds.
    FT_Done_Face(static_cast<FT_Face>(face_));
    FT_Done_FreeType(static_cast<FT_Library>(library_));
}

Mask Lettering::Render(const std::string& text, int pixelSize, int spacing, bool hinted) const {
    FT_Face face = static_cast<FT_Face>(face_);
    FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixelSize));
    // FreeType metrics count 64 units to a pixel, so 1216 becomes 19. The descender is negative
    // below the baseline, so subtracting it adds to the height.
    const int ascent = int(face->size->metrics.ascender >> 6);
    const int height = int((face->size->metrics.ascender - face->size->metrics.descender) >> 6) + 2;
    // First pass: total advance.
    int pen = 2;
    std::vector<int> positions;
    // Each byte is taken as one character code; unsigned keeps codes above 127 from turning
    // negative.
    for (unsigned char c : text) {
        FT_Load_Char(face, c, hinted ? FT_LOAD_DEFAULT : FT_LOAD_NO_HINTING);
        positions.push_back(pen);
        pen += int(face->glyph->advance.x >> 6) + spacing;
    }
    Mask wide;
    // The extra width leaves room for a last glyph that reaches past its advance.
    wide.width = pen + pixelSize;
    wide.height = height;
    wide.cover.assign(size_t(wide.width) * size_t(wide.height), 0.0f);
    for (size_t i = 0; i < text.size(); ++i) {
        FT_Load_Char(face, static_cast<unsigned char>(text[i]),
                     FT_LOAD_RENDER | (hinted ? FT_LOAD_DEFAULT : FT_LOAD_NO_HINTING));
        // The face has one glyph slot, which the next load overwrites, so the bitmap is copied out
        // before moving on.
        const FT_GlyphSlot g = face->glyph;
        for (unsigned y = 0; y < g->bitmap.rows; ++y) {
            for (unsigned x = 0; x < g->bitmap.width; ++x) {
                const int px = positions[i] + g->bitmap_left + int(x);
                // bitmap_top counts upwards from the baseline, which lies at row ascent: ascent 19
                // and top 14 start the glyph at row 5.
                const int py = ascent - g->bitmap_top + int(y);
                if (px < 0 || py < 0 || px >= wide.width || py >= wide.height) continue;
                float& dst = wide.cover[size_t(py) * size_t(wide.width) + size_t(px)];
                // Neighbouring glyphs may overlap; their coverage adds up but stops at 1.
                dst = std::min(1.0f, dst + float(g->bitmap.buffer[y * unsigned(g->bitmap.pitch) + x]) / 255.0f);
            }
        }
    }
    // The box starts inside out, so x1 stays -1 if no pixel counts as inked, as with empty text or
    // spaces, and a default mask is returned.
    int x0 = wide.width, y0 = wide.height, x1 = -1, y1 = -1;
    for (int y = 0; y < wide.height; ++y) {
        for (int x = 0; x < wide.width; ++x) {
            if (wide.At(x, y) > 0.02f) {
                x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
            }
        }
    }
    Mask out;
    if (x1 < 0) return out;
    out.width = x1 - x0 + 1;
    out.height = y1 - y0 + 1;
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) out.cover.push_back(wide.At(x, y));
    }
    return out;
}

Lettering::Glyph Lettering::MonoGlyph(unsigned char c, float pixelHeight, float widthScale) const {
    FT_Face face = static_cast<FT_Face>(face_);
    // At 72 dpi a point equals a pixel. Sizes are in 64ths, so a height of 12.5 becomes 800, and
    // widthScale stretches only the horizontal.
    FT_Set_Char_Size(face, FT_F26Dot6(pixelHeight * widthScale * 64.0f), FT_F26Dot6(pixelHeight * 64.0f), 72, 72);
    Glyph out;
    if (FT_Load_Char(face, c, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) return out;
    const FT_GlyphSlot g = face->glyph;
    out.left = g->bitmap_left;
    out.top = g->bitmap_top;
    out.mask.width = int(g->bitmap.width);
    out.mask.height = int(g->bitmap.rows);
    for (unsigned y = 0; y < g->bitmap.rows; ++y) {
        for (unsigned x = 0; x < g->bitmap.width; ++x) {
            // Eight pixels share a byte, leftmost in the highest bit: x = 10 reads bit 5 of byte
            // 1.
            const uint8_t byte = g->bitmap.buffer[y * unsigned(g->bitmap.pitch) + x / 8];
            out.mask.cover.push_back((byte >> (7 - x % 8)) & 1 ? 1.0f : 0.0f);
        }
    }
    return out;
}

Mask Lettering::Fit(const std::string& text, int width, int height, int spacing) const {
    Mask best;
    int lo = 4, hi = 400;  // largest size that fits, by bisection
    while (lo < hi) {
        // Rounding up guarantees progress: with lo 19 and hi 20, mid is 20, whereas rounding down
        // would repeat 19 forever. Size 4 is never tested and is the result even when it is too
        // large.
        const int mid = (lo + hi + 1) / 2;
        const Mask m = Render(text, mid, spacing);
        if (m.width > width || m.height > height) {
            hi = mid - 1;
        } else {
            lo = mid;
        }
    }
    best = Render(text, lo, spacing);
    return best;
}

}  // namespace artgen
