/*
 * Paints the still pictures of the game: title, battlefield ground, score band with its labels,
 * and a checker panel. Each picture is computed pixel by pixel on its own Canvas, from back to
 * front, so later steps cover or tint earlier ones, and is then handed to the ResourceSet under
 * its name. Random-looking detail comes from hashes and noise with fixed seeds, not from a running
 * generator, so one picture's detail does not depend on another's. Rows count downwards, so a
 * smaller row number means higher up.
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

using namespace palette;

// A distance that is negative at every point, so Fill treats the whole canvas as inside the shape.
auto Everywhere() {
    return [](float, float) { return -1.0f; };
}

// 4 x 4 ordered dither threshold in (0, 1).
float Bayer(int x, int y) {
    // The mask with 3 repeats the table every 4 pixels. The added half keeps thresholds off both
    // ends: entry 0 gives 0.03125 and entry 15 gives 0.96875.
    static const int m[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    return (float(m[y & 3][x & 3]) + 0.5f) / 16.0f;
}

// Height of the skyline of the title picture at column x (screen rows from the top).
float SkylineTop(int x, uint32_t seed, int& buildingId) {
    int start = 0, id = 0;
    while (true) {
        // Walks the towers from the left until one reaches past x, so all columns of a tower agree
        // on its id and height. Widths run from 14 to 39. The extra 0 to 2 columns leave no
        // opening: a column there fails this tower's test and is taken by the next one.
        const int width = 14 + int(Hash(uint32_t(id), seed) % 26);
        if (x < start + width) break;
        start += width + int(Hash(uint32_t(id), seed, 1) % 3);
        ++id;
    }
    buildingId = id;
    const float centre = std::fabs(float(x) - 320.0f) / 320.0f;  // taller towards the sides
    // With a hash value of 0.5 the factor is 1, which puts the roof at row 452 for x = 320 and at
    // row 402 for x = 0.
    return 478.0f - (26.0f + 50.0f * centre) * (0.5f + Hash01(uint32_t(id), seed, 2));
}

void MakeTitle(ResourceSet& out) {
    Canvas c(640, 480);
    // Sky: deep blue overhead, a violet glow over the horizon.
    c.Fill(Everywhere(), [](float x, float y) {
        const Rgb sky = Ramp({kNightTop, {8, 10, 34}, kNightLow, {52, 30, 80}, {96, 44, 88}}, y / 480.0f);
        const float haze = Fbm(x / 90.0f, y / 40.0f, 11, 4);
        return sky * (0.85f + 0.3f * haze);
    });
    // Keep the middle quiet where the menu and the credits sit.
    c.Fill(
        Everywhere(), [](float, float) { return Rgb{}; }, 0.0f);
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            // The sign is flipped, so d is positive inside the rounded box. The darkening sets in
            // over the 60 pixels around its edge and reaches at most 0.45, so the sky still shows
            // through.
            const float d = -SdRoundBox(float(x) + 0.5f, float(y) + 0.5f, 110, 60, 530, 400, 40);
            const float calm = Smooth(-30, 30, d) * 0.45f;
            c.Blend(x, y, kNightTop, calm);
        }
    }
    // Stars, mostly away from the middle.
    for (uint32_t i = 0; i < 260; ++i) {
        // Each property of a star hashes the same index with its own second number, so one can be
        // changed without moving the others.
        const int x = int(Hash(i, 5) % 640), y = int(Hash(i, 6) % 380);
        const bool middle = x > 110 && x < 530 && y > 60 && y < 400;
        // Keeps about one star in four in the middle, and those at half the random part of the
        // brightness.
        if (middle && Hash(i, 7) % 4 != 0) continue;
        const float b = 0.35f + 0.65f * Hash01(i, 8) * (middle ? 0.5f : 1.0f);
        const Rgb tint = Mix(Rgb{170, 190, 255}, Rgb{255, 240, 210}, Hash01(i, 9));
        c.Blend(x, y, tint, b);
        // Only the brightest outer stars get a small cross. Its arms can land one pixel outside
        // the canvas, for example at x = 0, so this relies on Blend coping with that.
        if (b > 0.85f && !middle) {
            c.Blend(x + 1, y, tint, b * 0.35f), c.Blend(x - 1, y, tint, b * 0.35f);
            c.Blend(x, y + 1, tint, b * 0.35f), c.Blend(x, y - 1, tint, b * 0.35f);
        }
    }
    // A low moon on the right, lit from the upper left like everything else.
    c.Fill([](float x, float y) { return SdCircle(x, y, 584, 104, 30); },
           [](float x, float y) {
               // Light falls off to the right and downwards from a point 10 pixels up and left of
               // the centre: 0.75 at (574, 94), 0.35 at the centre (584, 104).
               const float lit = Clamp01(0.75f - ((x - 574) * 0.02f + (y - 94) * 0.02f));
               const float crater = Fbm(x / 7.0f, y / 7.0f, 21, 3);
               return Mix(Rgb{90, 90, 130}, Rgb{235, 232, 250}, lit) * (0.8f + 0.3f * crater);
           });
    for (int y = 0; y < 480; ++y) {  // its halo
        for (int x = 530; x < 640; ++x) {
            // Starts at the disc's edge so the moon itself stays untouched. At column 530, 54
            // pixels out, the strength has dropped from 0.25 to about 0.045, which hides the cut
            // where the loop begins.
            const float d = exact::Hypot(float(x) - 584, float(y) - 104);
            if (d > 30) c.Blend(x, y, {120, 120, 200}, 0.25f * exact::Exp(-(d - 30) / 14.0f));
        }
    }
    // Searchlights from the city at the sides.
    auto beam = [&](float bx, float angle, float width) {
        // The angle is measured from straight up, and positive leans right: 0 gives the direction
        // (0, -1).
        const float dx = exact::Sin(angle), dy = -exact::Cos(angle);
        c.Fill(
            [&](float x, float y) {
                // Splits the offset from the lamp at (bx, 470) into distance along the beam and
                // distance from its axis. Points behind the lamp return a positive value and stay
                // dark. The half width grows with distance: for width 12 it is 2.4 at the lamp and
                // 14.4 at 400 pixels.
                const float along = (x - bx) * dx + (y - 470) * dy;
                const float across = std::fabs((x - bx) * dy - (y - 470) * dx);
                return along < 0 ? 1.0f : across - width * (0.2f + along / 400.0f);
            },
            [](float, float) {
                return Rgb{150, 170, 230};
            },
            0.09f);
    };
    // The beams come before the skyline so that the towers hide their feet.
    beam(40, 0.35f, 12);
    beam(610, -0.28f, 12);
    beam(90, -0.12f, 8);
    // Skyline: two layers of towers, the far one hazy, the near one with lit windows.
    for (int layer = 0; layer < 2; ++layer) {
        // The seed differs by layer, so the two outlines do not repeat each other. The far layer
        // is drawn first, 22 rows higher, and shows above the near one.
        const uint32_t seed = 40 + uint32_t(layer);
        for (int x = 0; x < 640; ++x) {
            int id = 0;
            float top = SkylineTop(x, seed, id) + (layer == 0 ? -22.0f : 0.0f);
            if (layer == 1 && x > 520) top = std::max(top, 450.0f);  // room for the corner caption
            for (int y = int(top); y < 480; ++y) {
                const Rgb body = layer == 0 ? Rgb{40, 30, 70} : Rgb{16, 14, 34};
                Rgb col = body * (1.0f + 0.2f * Hash01(uint32_t(id), seed, 3));
                if (layer == 1) {
                    const int wx = x % 4, wy = (y - int(top)) % 5;
                    // A window is one pixel in each 4 by 5 block, counted from the tower's own
                    // roof, and about one in five is lit. The test on y skips the row just under
                    // the roof, so the first windows sit 7 rows down.
                    if (wx == 1 && wy == 2 && y > int(top) + 3 &&
                        Hash(uint32_t(x / 4), uint32_t(y / 5), uint32_t(id)) % 5 == 0) {
                        col = Mix(kWindow, kAmber, Hash01(uint32_t(x), uint32_t(y), 4));
                    }
                }
                c.Set(x, y, col);
            }
        }
    }
    // The name across the top.
    const Lettering bold(kBoldFont);
    LetterStyle s;
    s.fill = {{240, 250, 255}, {150, 200, 240}, {40, 70, 140}, {130, 190, 240}, {220, 240, 255}};
    s.outline = {10, 20, 60};
    s.outlineRadius = 2.5f;
    s.shadowOffset = 3;
    s.shadow = {4, 4, 16};
    const Mask name = bold.Fit("CITADELSKYGUARD", 560, 46, 2);
    // Fit may return a mask smaller than the box asked for, so the name is centred in the width
    // and within the 46 rows from row 10.
    DrawStyled(c, name, (640 - name.width) / 2, 10 + (46 - name.height) / 2, s);
    out.AddTrueColour("Title", c);
}

// Terrain surface of the battlefield (rows of the 120-row ground picture).
float GroundSurface(float x) {
    const float cityLevel = 108.0f, baseLevel = 106.0f;
    // Mesas under the gun bases, sloping down towards the first and last city.
    if (x < 48 || x >= 592) return baseLevel;
    // Distance to the nearer mesa. Over 20 columns the surface eases from row 106 down to row 108.
    const float fromBase = std::min(x - 48, 592 - x);
    if (fromBase < 20) {
        const float t = Smooth(0, 20, fromBase);
        return baseLevel + (cityLevel - baseLevel) * t;
    }
    for (int i = 0; i < 5; ++i) {  // flat under the cities, a little wider than they are
        // The flat stretches start at 96, 196, 296, 396 and 496, each 56 columns wide.
        if (x >= 96 + 100 * i && x < 152 + 100 * i) return cityLevel;
    }
    // Gentle dunes between the cities.
    const float gap = std::fmod(x - 52.0f, 100.0f);
    // Between two cities gap runs from 0 to 44, for example from x = 152 to 196, which is half a
    // sine wave. The dune therefore starts and ends at city level and joins the flat ground
    // without a step.
    const float hump = exact::Sin(gap / 44.0f * 3.14159265f);
    return cityLevel - 7.0f * Clamp01(hump) * (0.6f + 0.4f * ValueNoise(x / 9.0f, 0, 31));
}

void MakeGround(ResourceSet& out) {
    Canvas c(640, 120);
    // Far mountains behind the battlefield, dim, their western slopes catching the moonlight.
    for (int x = 0; x < 640; ++x) {
        const float fx = float(x);
        const float ridge = 62.0f - 30.0f * Fbm(fx / 70.0f, 0.5f, 17, 4) - 10.0f * std::fabs(exact::Sin(fx / 53.0f));
        // The same ridge formula one column further on, minus this column's ridge: the rows by
        // which the ridge drops to the right. Both copies must change together, or the shading no
        // longer follows the outline.
        const float slope =
            (62.0f - 30.0f * Fbm((fx + 1) / 70.0f, 0.5f, 17, 4) - 10.0f * std::fabs(exact::Sin((fx + 1) / 53.0f))) -
            ridge;
        // The terrain painted next begins at row 108 or higher, so stopping at 112 leaves no hole
        // between them.
        for (int y = int(ridge); y < 112; ++y) {
            const float depth = float(y) - ridge;
            const float lit = Clamp01(slope * 0.8f + 0.3f) * Clamp01(1.0f - depth / 14.0f);
            Rgb col = Mix(Rgb{22, 20, 46}, Rgb{58, 54, 96}, lit);
            col = Mix(col, Rgb{14, 12, 30}, Smooth(10, 50, depth));
            c.Set(x, y, col);
        }
    }
    for (int y = 0; y < 120; ++y) {
        for (int x = 0; x < 640; ++x) {
            const float top = GroundSurface(float(x) + 0.5f);
            const float depth = float(y) + 0.5f - top;
            // Pixels up to half a row above the surface are kept for the soft edge blended at the
            // end of the loop.
            if (depth < -0.5f) continue;
            const float rock = Fbm(float(x) / 6.0f, float(y) / 4.0f, 3, 3);
            // Lit rim on top, darkening with depth; under the gun bases the rock stays dark
            // so the stock numbers read.
            Rgb col = Mix(kRock, kRockDark, Smooth(0, 9, depth)) * (0.8f + 0.4f * rock);
            // The order matters: the rim replaces the rock colour, the dark base rock leaves the
            // rim alone, and pebbles brighten whatever was chosen. The dither test limits pebbles
            // to half the pixels.
            if (depth < 1.5f) col = Mix(kRockLight, {150, 140, 160}, rock);
            if (y >= 106 && (x < 48 || x >= 592) && depth >= 1.5f) col = kRockDark * (0.7f + 0.3f * rock);
            if (depth > 1.5f && rock > 0.72f && Bayer(x, y) > 0.5f) col = col * 1.25f;  // pebbles
            // Depth is taken at the pixel's middle, so depth + 0.5 is the share of the pixel
            // covered: 0.25 gives three quarters ground over the mountain already there.
            c.Set(x, y, Mix(c.At(x, y), col, Clamp01(depth + 0.5f)), 1.0f);
        }
    }
    out.AddIndexed("Ground", c, 0.5f);
}

void MakeScoreBand(ResourceSet& out) {
    Canvas c(640, 64);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 640; ++x) {
            const float fy = float(y);
            Rgb col = Ramp({{26, 34, 70}, {16, 20, 48}, {10, 12, 34}}, fy / 40.0f);
            if ((y & 1) == 0) col = col * 0.9f;  // fine scan lines
            // recessed wells behind the three numbers
            for (const int wx : {0, 300, 512}) {
                // The wells replace the gradient and its scan lines. Their left edges, 0, 300 and
                // 512, match the label positions in MakeScoreTitles.
                if (x >= wx && x < wx + 128 && y >= 18 && y < 38) col = {6, 8, 22};
            }
            if (y == 39) col = {90, 150, 220};
            if (y == 40) col = {40, 70, 130};
            if (y == 17 && (x < 128 || (x >= 300 && x < 428) || x >= 512)) col = {40, 56, 100};
            if (y > 40) {
                const float fade = 1.0f - (fy - 40.0f) / 22.0f;
                // Below the blue line the band dissolves by leaving pixels unset instead of
                // blending. At row 51 fade is 0.5 and two of every four pixels remain; at row 63
                // it is below 0 and none do.
                if (Bayer(x, y) > fade) continue;
                col = Mix({8, 10, 28}, {20, 30, 64}, fade);
            }
            c.Set(x, y, col);
        }
    }
    out.AddIndexed("ScoreBackground", c, 0.5f);
}

void MakeScoreTitles(ResourceSet& out) {
    const Lettering font(kCondensedBoldFont);
    Canvas c(640, 16);
    const struct {
        const char* text;
        int x;
    } labels[] = {{"PLAYER 1", 0}, {"HIGH SCORE", 300}, {"PLAYER 2", 512}};
    for (const auto& l : labels) {
        const Mask m = font.Render(l.text, 12, 1);
        const int oy = (16 - m.height) / 2;
        // The whole shadow is laid first, one pixel right and down. In a single pass, the shadow
        // of one stroke could overwrite a face pixel already drawn.
        for (int y = 0; y < m.height; ++y) {
            for (int x = 0; x < m.width; ++x) {
                const float a = m.At(x, y);
                if (a < 0.35f) continue;
                c.Set(l.x + 3 + x + 1, oy + y + 1, {10, 16, 40});
            }
        }
        for (int y = 0; y < m.height; ++y) {
            for (int x = 0; x < m.width; ++x) {
                const float a = m.At(x, y);
                if (a < 0.35f) continue;
                const Rgb col = Mix({210, 245, 255}, {70, 170, 240}, float(y) / float(m.height));
                // Edge pixels are darkened, not blended: coverage 0.35 gives about 0.77 of the
                // colour, and anything above about 0.71 gives all of it.
                c.Set(l.x + 3 + x, oy + y, col * (0.55f + 0.45f * Clamp01(a * 1.4f)));
            }
        }
    }
    out.AddIndexed("ScoreTitles", c, 0.5f);
}

void MakeChecker(ResourceSet& out) {
    Canvas c(256, 256);
    const int tile = 32;
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
            const int tx = x / tile, ty = y / tile;
            const int lx = x % tile, ly = y % tile;
            if (((tx + ty) & 1) == 1) continue;  // black squares let the sky through
            Rgb col = Mix({34, 42, 92}, {20, 24, 60}, float(lx + ly) / float(2 * tile));
            if (lx < 2 || ly < 2) col = {70, 90, 160};                 // lit edges
            // Tested after the lit edges, so shade wins in the two corners where both apply, such
            // as lx = 0, ly = 31.
            if (lx >= tile - 2 || ly >= tile - 2) col = {12, 14, 36};  // shaded edges
            col = col * (0.94f + 0.12f * Fbm(float(x) / 5.0f, float(y) / 5.0f, 61, 2));
            c.Set(x, y, col);
        }
    }
    // A frame around the panel, lit from the upper left.
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
            const int edge = std::min(std::min(x, y), std::min(255 - x, 255 - y));
            if (edge >= 4) continue;
            // The line from the upper right to the lower left corner divides the lit sides from
            // the shaded ones, which mitres those corners. Rings 0 and 3 stay dark, leaving a
            // two-pixel coloured strip between them.
            const bool lit = (x < 4 && x <= 255 - y) || (y < 4 && y <= 255 - x);
            const Rgb col = edge == 0 || edge == 3 ? Rgb{14, 18, 44} : (lit ? Rgb{150, 180, 240} : Rgb{50, 64, 120});
            c.Set(x, y, col);
        }
    }
    out.AddIndexed("checker", c, 0.5f);
}

}  // namespace

void MakeBackdrops(ResourceSet& out) {
    MakeTitle(out);
    MakeGround(out);
    MakeScoreBand(out);
    MakeScoreTitles(out);
    MakeChecker(out);
}

}  // namespace artgen
