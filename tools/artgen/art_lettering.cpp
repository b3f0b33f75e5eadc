/*
 * Renders the pictures made of letters: the bitmap font strip, the corner caption, three headlines
 * and the logo. Text becomes a coverage mask first, is then positioned from the mask's real size,
 * and only after that is coloured onto a canvas. The font strip is coloured pixel by pixel here
 * because its glyphs must stay inside fixed cells; the other pictures go through DrawStyled.
 * Within a picture, drawing runs from back to front.
 */
#include <cmath>
#include <string>

#include "tools/artgen/art.h"
#include "tools/artgen/exact_math.h"
#include "tools/artgen/lettering.h"
#include "tools/artgen/noise.h"
#include "tools/artgen/styled_text.h"

namespace artgen {
namespace {

const std::vector<Rgb> kGoldFill{{255, 252, 220}, {255, 220, 90}, {250, 160, 30}, {200, 80, 20}};
const std::vector<Rgb> kHotFill{{255, 240, 200}, {255, 170, 50}, {230, 60, 20}, {130, 20, 30}};
const std::vector<Rgb> kChromeFill{{240, 250, 255}, {150, 200, 240}, {40, 70, 140}, {130, 190, 240}, {220, 240, 255}};

// Lines of text centred in a w x h picture, each line taking its share of the height.
void Headline(Canvas& c, const Lettering& font, const std::vector<std::string>& lines, int margin,
              const LetterStyle& style, int spacing = 0) {
    // Needs at least one line, since the count divides. GAME OVER, with margin 8 in 200 rows, gets
    // 92 rows a line, and the text is fitted into 88 of them, which keeps the lines apart.
    const int lineHeight = (c.height() - 2 * margin) / int(lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        const Mask m = font.Fit(lines[i], c.width() - 2 * margin, lineHeight - 4, spacing);
        // Moves the text back by half the shadow offset, so that letters and shadow together look
        // centred; an offset of 5 shifts it by 2.
        const int ox = (c.width() - m.width) / 2 - style.shadowOffset / 2;
        const int oy = margin + int(i) * lineHeight + (lineHeight - m.height) / 2 - style.shadowOffset / 2;
        DrawStyled(c, m, ox, oy, style);
    }
}

void MakeFont(ResourceSet& out) {
    const Lettering mono(kMonoBoldFont);
    const std::vector<Rgb> fill{{255, 255, 230}, {255, 232, 120}, {255, 186, 50}, {240, 120, 24}};
    const Rgb deep{200, 70, 30};
    const Rgb shadow{44, 18, 70};
    const int baseline = 11;  // last row of the capitals within the cell
    // Room for 96 cells of 16 pixels, indexed by character code minus 32, so 'A' (65) starts at x
    // = 528. The first and last cells stay empty.
    Canvas strip(1536, 16);
    for (int k = 1; k < 95; ++k) {
        const unsigned char ch = static_cast<unsigned char>(32 + k);
        const Lettering::Glyph g = mono.MonoGlyph(ch, 16.0f, 1.45f);
        // Centres the glyph in the 14 columns after the cell's first: a mask 10 wide starts at
        // column 3.
        const int ox = 16 * k + 1 + (14 - g.mask.width) / 2;
        // g.top counts rows above the baseline, so a glyph with top 11 covers rows 1 to 11 and all
        // characters stand on the same line.
        const int oy = baseline + 1 - g.top;
        // The first column and top row of each cell are kept clear, and anything beyond is cut
        // off, so no glyph or shadow leaks into its neighbour.
        auto inCell = [&](int x, int y) { return x > 16 * k && x < 16 * k + 16 && y >= 1 && y < 16; };
        // The whole shadow goes down before the face; in one pass, a shadow pixel could overwrite
        // a face pixel drawn earlier.
        for (int pass = 0; pass < 2; ++pass) {
            for (int y = 0; y < g.mask.height; ++y) {
                for (int x = 0; x < g.mask.width; ++x) {
                    if (g.mask.At(x, y) < 0.5f) continue;
                    const int px = ox + x, py = oy + y;
                    if (pass == 0) {
                        if (inCell(px + 1, py + 1)) strip.Set(px + 1, py + 1, shadow);
                        continue;
                    }
                    if (!inCell(px, py)) continue;
                    // Runs from 0 at row 1 to 1 at row 11. Tails below the baseline would go past
                    // the end of the ramp and take one deep colour instead.
                    const float t = float(py - 1) / float(baseline - 1);
                    strip.Set(px, py, py > baseline ? deep : Ramp(fill, t));
                }
            }
        }
    }
    out.AddTrueColour("Font", strip);
}

}  // namespace

void MakeLettering(ResourceSet& out) {
    MakeFont(out);
    const Lettering bold(kBoldFont);
    const Lettering condensed(kCondensedBoldFont);

    {  // the small caption in the corner
        Canvas c(96, 28);
        LetterStyle s;
        s.fill = {{200, 230, 255}, {110, 150, 210}};
        s.outlineRadius = 1.0f;
        s.shadowOffset = 1;
        s.bevel = 0.0f;
        Mask name = condensed.Fit("CITADELSKYGUARD", 94, 12);
        DrawStyled(c, name, (96 - name.width) / 2, 2, s);
        s.fill = {{255, 220, 120}, {230, 150, 40}};
        Mask year = condensed.Fit("\xA9 2026", 60, 9);
        DrawStyled(c, year, (96 - year.width) / 2, 17, s);
        out.AddIndexed("QORCOPYRIGHT", c, 0.5f);
    }
    {
        Canvas c(400, 200);
        LetterStyle s;
        s.fill = kHotFill;
        s.outlineRadius = 3.5f;
        s.shadowOffset = 5;
        s.bevelWidth = 3;
        Headline(c, bold, {"GAME", "OVER"}, 8, s, 6);
        out.AddIndexed("GameOver", c);
    }
    {
        Canvas c(200, 50);
        LetterStyle s;
        s.fill = kGoldFill;
        s.outlineRadius = 2.0f;
        s.shadowOffset = 2;
        Headline(c, bold, {"BONUS CITY"}, 3, s, 1);
        out.AddIndexed("BonusCity", c);
    }
    {
        Canvas c(350, 130);
        LetterStyle s;
        s.fill = kGoldFill;
        s.outlineRadius = 3.0f;
        s.shadowOffset = 4;
        // Two lines in 130 rows with margin 4 give 61 rows each, 57 of them for the letters.
        Headline(c, bold, {"GREAT", "SCORE!"}, 4, s, 3);
        out.AddIndexed("GreatScore", c);
    }
    {  // the logo: chrome lettering over a streak of fire, on black
        Canvas c(400, 200);
        // a counter-missile climbing from the lower left, its trail glowing, bursting at the top
        const float ax = 18, ay = 194, bx = 378, by = 104;
        auto trail = [&](float x, float y, float width) {
            const float dx = bx - ax, dy = by - ay, len = exact::Hypot(dx, dy);
            // Position along the trail, clamped to 0 at the lower left and 1 at the burst. The
            // half width grows with it: a width of 7 gives 2.1 at the start and 9.1 at the head.
            const float along = Clamp01(((x - ax) * dx + (y - ay) * dy) / (len * len));
            return SdCapsule(x, y, ax, ay, bx, by, 0.0f) - width * (0.3f + along);
        };
        // The wide, dim glow is laid first, and the narrow bright core then covers its middle.
        c.Fill([&](float x, float y) { return trail(x, y, 7.0f); },
               [&](float x, float) {
                   return Rgb{90, 20, 30} * (0.4f + 0.6f * x / 400.0f);
               },
               0.8f);
        c.Fill([&](float x, float y) { return trail(x, y, 2.2f); },
               [](float x, float) {
                   return Ramp({{150, 30, 10}, {255, 130, 30}, {255, 230, 160}}, x / 360.0f);
               });
        for (int ray = 0; ray < 8; ++ray) {
            // The step is an eighth of a turn, with long and short rays alternating.
            const float a = float(ray) * 0.785398f + 0.2f, len = ray % 2 ? 10.0f : 19.0f;
            c.Fill(
                [&](float x, float y) {
                    return SdCapsule(x, y, bx, by, bx + exact::Cos(a) * len, by + exact::Sin(a) * len, 0.6f);
                },
                [](float, float) {
                    return Rgb{255, 240, 200};
                });
        }
        // Drawn after the rays to cover the point where they meet.
        c.Fill([&](float x, float y) { return SdCircle(x, y, bx, by, 6.0f); },
               [&](float x, float y) {
                   return Mix(Rgb{255, 255, 255}, Rgb{255, 190, 80}, exact::Hypot(x - bx, y - by) / 6.0f);
               });
        LetterStyle s;
        s.fill = kChromeFill;
        s.outline = {10, 20, 60};
        s.outlineRadius = 3.0f;
        s.shadowOffset = 4;
        s.shadow = {30, 10, 50};
        // The words come last, over trail and burst. Both use the same style object and change
        // only the fill, so outline and shadow match. The upper word has rows 12 to 97 and the
        // lower one starts at row 112, so the faces cannot overlap.
        const Mask top = bold.Fit("CITADEL", 340, 86, 2);
        DrawStyled(c, top, (400 - top.width) / 2, 12, s);
        s.fill = kHotFill;
        const Mask low = bold.Fit("SKYGUARD", 380, 62, 2);
        DrawStyled(c, low, (400 - low.width) / 2, 112, s);
        out.AddIndexed("MissileLogo", c, 0.5f);
    }
}

}  // namespace artgen
