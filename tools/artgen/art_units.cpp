/*
 * Paints the cursor, gun bases, cities, missiles and bombers of the game from formulas and stores
 * them by name in a ResourceSet. Each picture starts as an empty Canvas and is built back to
 * front: a Fill call pairs a signed distance, negative inside the shape, with a colour function,
 * and later fills cover earlier ones, so the order of the calls is part of the drawing. Distances
 * combine by std::min for a union and std::max for an intersection. MakeUnits runs the painters
 * and hands their canvases to AddIndexed. Texture and sparks come from hashes and noise with fixed
 * seeds, so no painter keeps state.
 */
#include <cmath>
#include <string>

#include "tools/artgen/art.h"
#include "tools/artgen/exact_math.h"
#include "tools/artgen/noise.h"

namespace artgen {
namespace {

using namespace palette;

constexpr float kPi = 3.14159265358979f;

// Light comes from the upper left: n is a surface direction, the result a brightness factor.
float Light(float nx, float ny) {
    // A unit vector pointing towards the light; y grows downwards in a picture, so the negative y
    // means up.
    const float lx = -0.6f, ly = -0.8f;
    // For a unit normal the result runs from 1.0 facing the light, through 0.55 side-on, to 0.30
    // facing away. Both dot products are clamped, so a normal somewhat longer than 1 cannot leave
    // that range.
    return 0.55f + 0.45f * Clamp01(nx * lx + ny * ly) - 0.25f * Clamp01(-(nx * lx + ny * ly));
}

void MakeMouse(ResourceSet& out) {
    Canvas c(32, 32);
    // 16.5 is the centre of pixel 16, so a bar from cx - 0.5 to cx + 0.5 fills exactly column 16
    // and stays crisp.
    const float cx = 16.5f, cy = 16.5f;
    auto reticle = [&](float x, float y, float grow) {
        // The absolute distance to the circle turns the disc into a ring, here two pixels thick
        // from radius 8 to 10; grow widens it on both sides.
        const float ring = std::fabs(SdCircle(x, y, cx, cy, 9.0f)) - 1.0f - grow;
        float ticks = 1e9f;
        // The four ticks run from 9.5 to 15.5 pixels from the centre: 16.5 - 7 at the top and 26 -
        // 16.5 at the bottom give the same inner end.
        ticks = std::min(ticks, SdBox(x, y, cx - 0.5f, 1, cx + 0.5f, 7) - grow);
        ticks = std::min(ticks, SdBox(x, y, cx - 0.5f, 26, cx + 0.5f, 32) - grow);
        ticks = std::min(ticks, SdBox(x, y, 1, cy - 0.5f, 7, cy + 0.5f) - grow);
        ticks = std::min(ticks, SdBox(x, y, 26, cy - 0.5f, 32, cy + 0.5f) - grow);
        const float dot = SdBox(x, y, cx - 0.5f, cy - 0.5f, cx + 0.5f, cy + 0.5f) - grow;
        return std::min(std::min(ring, ticks), dot);
    };
    // The same reticle grown by one pixel goes down first in a dark colour, and what the bright
    // one leaves uncovered becomes its outline.
    c.Fill([&](float x, float y) { return reticle(x, y, 1.0f); }, [](float, float) { return Rgb{8, 20, 30}; });
    c.Fill([&](float x, float y) { return reticle(x, y, 0.0f); },
           [](float x, float y) {
               // x + y reaches 64 at the lower right corner, so the gradient spans the whole
               // picture diagonally.
               return Mix(Rgb{200, 255, 220}, Rgb{60, 230, 150}, (x + y) / 64.0f);
           });
    out.AddIndexed("Mouse", c, 0.5f);
}

// A gun base: a bunker on a plinth with a turret whose twin barrels lean by lean (+1 right).
Canvas GunBase(float lean) {
    Canvas c(48, 65);
    const float mid = 24.0f;
    // Concrete plinth down to the ground line (row 64).
    c.Fill(
        [](float x, float y) {
            // The points are x, y pairs: 44 wide at the ground, narrowing to 36 at row 50.
            return SdPolygon(x, y, {2, 65, 46, 65, 42, 50, 6, 50});
        },
        [](float x, float y) {
            // Darkens one row in five as a joint between slabs. Row 50 has its centre at 50.5,
            // which leaves 0.5 and is below 0.8; row 51 leaves 1.5 and stays bright.
            const float slab = std::fmod(y - 50, 5.0f) < 0.8f ? 0.8f : 1.0f;
            return Mix(kSteel, kSteelDark, Clamp01((x - 6) / 40)) * slab * (0.9f + 0.2f * Fbm(x / 3, y / 3, 77, 2));
        });
    c.Fill([](float x, float y) { return SdBox(x, y, 6, 49, 42, 51); }, [](float, float) { return kSteelLight; });
    // Barrels, behind the dome.
    for (int b = 0; b < 2; ++b) {
        // Puts the barrels 3.5 pixels to either side of the middle.
        const float off = (float(b) - 0.5f) * 7.0f;
        const float ax = mid + off, ay = 34.0f;
        // With lean 1 the left barrel runs from (20.5, 34) to (31.5, 6); lean -1 mirrors it.
        const float bx = ax + lean * 11.0f, by = 6.0f;
        c.Fill([&](float x, float y) { return SdCapsule(x, y, ax, ay, bx, by, 2.0f); },
               [&](float x, float y) {
                   const float dx = bx - ax, dy = by - ay, len = exact::Hypot(dx, dy);
                   // The cross product divided by the length is the signed distance from the
                   // barrel's axis, positive to the right of it. The length cannot be zero because
                   // dy is always -28.
                   const float side = ((x - ax) * -dy + (y - ay) * dx) / len;  // across the barrel
                   // Multiplying by lean keeps the upper side of the barrel bright whichever way
                   // it tilts. For lean 1, side -2 gives 0.5 + 0.7, clamped to full light; for
                   // lean -1 the same happens at side 2.
                   return Mix(kSteelDark, kSteelLight, Clamp01(0.5f + side * lean * -0.35f));
               });
        c.Fill([&](float x, float y) { return SdCircle(x, y, bx, by, 2.0f); },
               [](float, float) {
                   return Rgb{255, 200, 90};
               });  // muzzle glow
    }
    // Armoured dome.
    c.Fill([&](float x, float y) { return std::max(SdCircle(x, y, mid, 50, 17), y - 49.5f); },
           [&](float x, float y) {
               // Dividing by the radius gives a normal that is zero at the dome's centre and of
               // length 1 at its rim, as Light expects.
               const float nx = (x - mid) / 17, ny = (y - 50) / 17;
               return Mix(kSteelDark, Rgb{150, 170, 205}, Light(nx, ny) - 0.1f);
           });
    // Panel seams on the dome.
    c.Fill([&](float x, float y) { return std::max(std::fabs(SdCircle(x, y, mid, 50, 11.5f)) - 0.45f, y - 48.5f); },
           [](float, float) {
               return Rgb{30, 38, 60};
           },
           0.7f);
    // A radar dish on a mast, on the side away from the barrels.
    const float mastX = mid - lean * 14.0f;
    // mastX is 10 or 38, a pixel boundary, so the one-pixel mast covers half of each of two
    // neighbouring columns.
    c.Fill([&](float x, float y) { return SdBox(x, y, mastX - 0.5f, 29, mastX + 0.5f, 41); },
           [](float, float) { return kSteel; });
    c.Fill(
        [&](float x, float y) {
            // Scaling by the two radii turns the ellipse into a unit circle. Multiplying back by
            // 2.2 gives pixel distances only along the short axis; towards the left and right ends
            // the distance is understated, so those edges are softer.
            const float dx = (x - mastX) / 4.5f, dy = (y - 28.0f) / 2.2f;
            return (exact::Hypot(dx, dy) - 1.0f) * 2.2f;
        },
        [&](float x, float y) { return Mix(kSteelLight, kSteelDark, Clamp01((x - mastX + 4 + y - 26) / 9)); });
    // Hazard stripes along the top of the plinth.
    c.Fill([](float x, float y) { return SdBox(x, y, 7, 52, 41, 54); },
           [](float x, float y) {
               // Using x + y makes the stripes diagonal, each three pixels wide. At (7.5, 52.5)
               // the sum 60 gives 20, even and dark; three pixels to the right 63 gives 21,
               // yellow.
               return int(x + y) / 3 % 2 ? Rgb{230, 180, 40} : Rgb{30, 30, 40};
           });
    // Observation slit and a warning light.
    c.Fill([&](float x, float y) { return SdBox(x, y, mid - 9, 42, mid + 9, 44); },
           [](float x, float) {
               // The gradient is measured over the full picture width, so the slit from 15 to 33
               // shows only its middle part, about 0.32 to 0.68.
               return Mix(kCyan, Rgb{20, 80, 140}, x / 48);
           });
    // The dome's top is at 50 - 17 = 33, so this lamp of radius 1.5 sits just inside its crown.
    c.Fill([&](float x, float y) { return SdCircle(x, y, mid, 34.5f, 1.5f); },
           [](float, float) {
               return Rgb{255, 90, 60};
           });
    return c;
}

Canvas SmashedGun() {
    // One row shorter than GunBase. Battlefield puts both at the same top row, so the wreck ends
    // one row higher.
    Canvas c(48, 64);
    c.Fill(
        [](float x, float y) {
            // The same footprint as the intact plinth, but the top edge zigzags between rows 46
            // and 52.
            return SdPolygon(x, y, {2, 64, 46, 64, 42, 50, 34, 52, 28, 47, 19, 51, 12, 46, 6, 51});
        },
        [](float x, float y) {
            return Mix(kSteel, kSteelDark, Clamp01((x - 6) / 40)) * (0.7f + 0.3f * Fbm(x / 3, y / 3, 78, 2));
        });
    // the broken dome, a bent barrel stub
    c.Fill(
        [](float x, float y) { return std::max(SdCircle(x, y, 22, 54, 12), y - 56.0f) + 0.7f * exact::Sin(x * 1.7f); },
        [](float x, float y) {
            // The normal is scaled by the dome's radius of 12. The distance above adds a sine of
            // 0.7 pixels along x, which makes the rim ragged.
            return Mix(Rgb{30, 30, 40}, Rgb{90, 96, 120}, Light((x - 22) / 12, (y - 54) / 12));
        });
    c.Fill([](float x, float y) { return SdCapsule(x, y, 27, 46, 36, 40, 1.8f); },
           [](float, float) {
               return Rgb{70, 76, 96};
           });
    // embers
    for (uint32_t i = 0; i < 26; ++i) {
        // The loop index and a separate seed for each coordinate place the sparks, x from 6 to 41
        // and y from 47 to 62, identically on every run.
        const int x = 6 + int(Hash(i, 91) % 36), y = 47 + int(Hash(i, 92) % 16);
        // Sparks are allowed only where the wreck is already at least half covered, so none float
        // in the air. This must therefore come after the fills.
        if (c.AlphaAt(x, y) < 0.5f) continue;
        c.Blend(x, y, Mix(Rgb{255, 90, 20}, Rgb{255, 220, 90}, Hash01(i, 93)), 0.9f);
    }
    return c;
}

// A city: towers of glass and steel behind a wall, lit windows; its feet on the bottom row.
Canvas City() {
    Canvas c(48, 31);
    struct Tower {
        // Left and right edge and the roof row; the foot of each tower is fixed at row 31.
        float x0, x1, top;
    };
    // Some neighbours overlap by a column, such as 3 to 10 and 9 to 16, and the later one in the
    // list stands in front.
    const Tower towers[] = {{3, 10, 14}, {9, 16, 6},   {16, 22, 11}, {22, 30, 2},
                            {30, 36, 9}, {35, 42, 15}, {41, 46, 19}};
    for (const Tower& t : towers) {
        c.Fill([&](float x, float y) { return SdBox(x, y, t.x0, t.top, t.x1, 31); },
               [&](float x, float y) {
                   const float u = (x - t.x0) / (t.x1 - t.x0);
                   Rgb wall = Mix(Rgb{120, 140, 190}, Rgb{40, 48, 86}, Smooth(0.1f, 0.9f, u));
                   // Whole-pixel offsets from the tower's own corner, so the window grid starts
                   // afresh on each tower.
                   const int wx = int(x - t.x0), wy = int(y - t.top);
                   // Windows take odd columns and every third row. The last column is left as a
                   // plain edge, and a hash leaves about a third of the windows dark.
                   if (wx % 2 == 1 && wy % 3 == 1 && x < t.x1 - 1 && y < 27 &&
                       Hash(uint32_t(x), uint32_t(y), 5) % 3 != 0) {
                       // A different seed from the lit test, so a window's tint does not depend on
                       // the value that lit it.
                       wall = Mix(kWindow, kAmber, Hash01(uint32_t(x), uint32_t(y), 6));
                   }
                   return wall;
               });
    }
    // spire and beacon on the tallest tower
    c.Fill([](float x, float y) { return SdBox(x, y, 25.5f, 0, 26.5f, 3); }, [](float, float) { return kSteelLight; });
    // Set replaces the pixel at full alpha, whereas the spire beneath only half covers column 26.
    c.Set(26, 0, {255, 80, 60});
    // a glass dome shield over the centre
    c.Fill([](float x, float y) { return std::fabs(SdCircle(x, y, 24, 31, 22.5f)) - 0.5f + (y > 30 ? 9.0f : 0.0f); },
           [](float x, float y) {
               return Mix(Rgb{190, 240, 255}, Rgb{60, 120, 200}, (x + y) / 70.0f);
           },
           0.55f);
    // wall and gate along the ground
    c.Fill([](float x, float y) { return SdBox(x, y, 0, 25, 48, 31); },
           [](float x, float y) {
               // Blocks four wide and three high alternate between two tones like a chequerboard.
               const Rgb stone = (int(x) / 4 + int(y) / 3) % 2 ? Rgb{86, 82, 110} : Rgb{74, 70, 96};
               // Row 25 alone, with its centre at 25.5, becomes the light coping on top of the
               // wall.
               return y < 26 ? Rgb{150, 150, 180} : stone;
           });
    c.Fill([](float x, float y) { return SdBox(x, y, 21, 27, 27, 31); },
           [](float, float) {
               return Rgb{255, 190, 90};
           });
    return c;
}

Canvas SmashedCity() {
    // One column and one row smaller than the picture City makes.
    Canvas c(47, 30);
    // rubble heap, broken stumps, fires
    c.Fill(
        [](float x, float y) {
            // Half a sine wave raises the heap from the ground at both sides to 8 rows in the
            // middle, and noise along x roughens the outline.
            const float heap = 30.0f - 8.0f * exact::Sin(x / 47.0f * kPi) - 3.0f * ValueNoise(x / 3, 0, 44);
            // This is the vertical gap, not the true distance; it is negative below the surface,
            // which is enough for Fill on such a gentle slope.
            return heap - y;
        },
        [](float x, float y) {
            return Mix(Rgb{86, 76, 90}, Rgb{36, 30, 44}, Clamp01((y - 20) / 10 + (x - 10) / 60));
        });
    // Each stump is its left edge, its top row and its width.
    const float stumps[][3] = {{8, 14, 3}, {18, 8, 4}, {29, 12, 3}, {37, 17, 3}};
    for (const auto& s : stumps) {
        c.Fill(
            [&](float x, float y) {
                // Shifts the top by up to 1.5 rows from column to column; the left edge serves as
                // phase, so the stumps break differently.
                const float jag = 1.5f * exact::Sin(x * 2.3f + s[0]);
                return std::max(SdBox(x, y, s[0], s[1] + jag, s[0] + s[2], 30), -1.0f);
            },
            [&](float x, float) {
                return Mix(Rgb{96, 100, 130}, Rgb{40, 42, 66}, (x - s[0]) / s[2]);
            });
    }
    for (uint32_t i = 0; i < 30; ++i) {
        const int x = 2 + int(Hash(i, 81) % 43), y = 18 + int(Hash(i, 82) % 12);
        // As with the wrecked gun, fires glow only on pixels the rubble or stumps already cover.
        if (c.AlphaAt(x, y) < 0.5f) continue;
        c.Blend(x, y, Mix(Rgb{255, 70, 20}, Rgb{255, 210, 80}, Hash01(i, 83)), 0.85f);
    }
    return c;
}

// The enemy missile pointing along (dx, dy), centred in a 32 x 32 picture.
Canvas Missile(float angle) {
    Canvas c(32, 32);
    // Angle 0 points straight up and growing angles turn clockwise: a quarter turn gives (1, 0),
    // to the right.
    const float dx = exact::Sin(angle), dy = -exact::Cos(angle);
    // The flame reaches furthest, 15 pixels from here, so the missile fits the picture at any
    // angle.
    const float cx = 16.5f, cy = 16.5f;
    // Local frame: u along the nose, v to its right.
    auto local = [&](float x, float y, float& u, float& v) {
        // Rotation keeps lengths, so shapes described in u and v are still measured in pixels and
        // anti-alias correctly. At angle 0 the point (16.5, 6.5) has u = 10 and v = 0.
        u = (x - cx) * dx + (y - cy) * dy;
        v = (x - cx) * -dy + (y - cy) * dx;
    };
    // exhaust flame at the tail, a white-hot core inside orange
    c.Fill(
        [&](float x, float y) {
            float u, v;
            local(x, y, u, v);
            // t runs from 0 at u = -6 to 1 at u = -15. The half width 2.6 * (1 - t * t) is 1.95
            // half way along and zero at the tip.
            const float t = Clamp01((-u - 6.0f) / 9.0f);
            return std::max(std::fabs(v) - 2.6f * (1.0f - t * t), std::fabs(u + 10.5f) - 4.5f);
        },
        [&](float x, float y) {
            float u, v;
            local(x, y, u, v);
            // Shifts towards orange both down the flame and away from its axis, leaving the pale
            // core near the body.
            return Mix(Rgb{255, 250, 210}, Rgb{255, 130, 30}, Clamp01((-u - 7.0f) / 7.0f + std::fabs(v) * 0.15f));
        });
    // fins
    c.Fill(
        [&](float x, float y) {
            float u, v;
            local(x, y, u, v);
            // The half width falls from 4.1 at u = -6.5 to 1.7 at u = -2.5, where it meets the
            // body's own half width.
            return std::max(std::fabs(v) - (3.8f - (u + 6.0f) * 0.6f), std::fabs(u + 4.5f) - 2.0f);
        },
        [](float, float) {
            return Rgb{150, 40, 40};
        });
    // body
    c.Fill(
        [&](float x, float y) {
            float u, v;
            local(x, y, u, v);
            return std::max(std::fabs(v) - 1.7f, std::fabs(u - 1.5f) - 7.5f);
        },
        [&](float x, float y) {
            float u, v;
            local(x, y, u, v);
            // lit on the side facing the upper left
            const float nx = -dy * v, ny = dx * v;
            return Mix(Rgb{70, 76, 96}, Rgb{205, 212, 228}, Light(nx, ny) - 0.05f);
        });
    // red nose cone
    c.Fill(
        [&](float x, float y) {
            float u, v;
            local(x, y, u, v);
            // Tapers from the body's 1.7 at u = 8.5 to a point at 12.5. It overlaps the body,
            // which ends at 9, so no gap shows at the joint.
            return std::max(std::fabs(v) - 1.7f * Clamp01((12.5f - u) / 4.0f), std::fabs(u - 10.5f) - 2.0f);
        },
        [](float, float) {
            return Rgb{230, 50, 40};
        });
    return c;
}

// The bomber seen from the side, nose to the left, rolled by bank (radians): the wing on the near
// side swings down as the far one rises, and the other way round.
Canvas Plane(float bank) {
    Canvas c(64, 64);
    const float cy = 31.0f;
    // The sine moves the wing tips up and down, and the cosine sets how thick the wings look.
    const float s = exact::Sin(bank), k = exact::Cos(bank);
    const float span = 30.0f;
    auto wing = [&](float lift, float shade) {
        // lift is 1 for the near wing and -1 for the far one, so the tips move in opposite
        // directions. At a bank of 0.74 the near tip drops about 20 pixels.
        const float tip = cy + lift * span * s;
        const float thick = 1.2f + 1.6f * k;  // edge-on the wing is a thin slab
        c.Fill(
            [&](float x, float y) {
                return SdPolygon(x, y,
                                 {17, cy - thick * 0.5f, 39, cy - thick * 0.5f, 51, tip + thick * 0.5f, 43,
                                  tip + thick * 0.5f, 40, tip - thick * 0.5f, 15, cy + thick * 0.5f});
            },
            [&](float x, float y) {
                // Measured along the aircraft, so the wing darkens towards the swept-back tip at
                // the right.
                const float along = Clamp01((x - 20) / 27);
                return Mix(Rgb{150, 154, 172}, Rgb{60, 62, 82}, along * 0.7f + (y > cy ? 0.15f : 0.0f)) * shade;
            });
        // an engine under the wing, half way out
        const float ey = cy + lift * span * s * 0.5f + 2.0f * k;
        c.Fill(
            [&](float x, float y) {
                return SdCapsule(x, y, 26 + lift * span * s * 0.12f, ey, 37 + lift * span * s * 0.12f, ey, 2.3f);
            },
            [&](float x, float y) {
                return Mix(Rgb{120, 124, 140}, Rgb{40, 40, 56}, Clamp01((y - ey + 2) / 4)) * shade;
            });
        c.Fill([&](float x, float y) { return SdCircle(x, y, 38.0f + lift * span * s * 0.12f, ey, 1.5f); },
               [&](float, float) {
                   // The glow loses less than the metal on the far wing: 0.88 instead of 0.7.
                   return Rgb{255, 150, 50} * (0.6f + 0.4f * shade);
               });
    };
    wing(-1.0f, 0.7f);  // far wing, behind the fuselage
    // tail fin and tailplane
    c.Fill(
        [&](float x, float y) {
            return SdPolygon(x, y, {46, cy - 2, 60, cy - 2, 62, cy - 16, 56, cy - 16});
        },
        [](float x, float) {
            return Mix(Rgb{160, 164, 180}, Rgb{70, 72, 92}, (x - 46) / 16);
        });
    c.Fill(
        [&](float x, float y) {
            // The tailplane's outer edge follows the bank by up to 5 pixels, while the fin above
            // stays fixed.
            return SdPolygon(x, y, {50, cy, 62, cy, 63, cy + 1.5f + 5 * s, 56, cy + 1.5f + 5 * s});
        },
        [](float, float) {
            return Rgb{96, 100, 120};
        });
    c.Fill([&](float x, float y) { return SdBox(x, y, 57, cy - 13, 60, cy - 10); },
           [](float, float) {
               return Rgb{210, 40, 40};
           });
    // fuselage, lit from above
    auto half = [](float x) {
        const float u = (x - 33) / 30.0f;
        // The fourth power gives a blunt, nearly level outline between x = 3 and 63, and the part
        // right of 33 tapers towards the tail: about 6.4 at x = 18 but 5.1 at x = 48. The clamp
        // keeps the square root from a negative argument, and the added 0.6 keeps the shading
        // below from dividing by zero.
        return 6.0f * std::sqrt(Clamp01(1.0f - u * u * u * u)) * (x > 33 ? 1.0f - 0.45f * (x - 33) / 30 : 1.0f) + 0.6f;
    };
    c.Fill([&](float x, float y) { return std::fabs(y - cy) - half(x); },
           [&](float x, float y) {
               // Runs from -1 at the top of the hull to 1 at the bottom, whatever the local
               // height.
               const float ny = (y - cy) / half(x);
               Rgb col = Mix(Rgb{56, 58, 76}, Rgb{205, 208, 222}, Clamp01(0.75f - ny * 0.65f));
               if (std::fabs(x - 30) < 1.0f || std::fabs(x - 33) < 1.0f) col = col * 0.8f;  // bomb bay seams
               // Dims every fourth column, 16 to 44, in a band just below the centre line.
               if (ny > 0.1f && ny < 0.6f && x > 14 && x < 46 && int(x) % 4 == 0) col = col * 0.85f;
               return col;
           });
    // red band and the cockpit glass at the nose
    c.Fill([&](float x, float y) { return std::max(std::fabs(x - 44) - 1.2f, std::fabs(y - cy) - half(x)); },
           [](float, float) {
               return Rgb{190, 36, 36};
           });
    // The circle is cut off half a pixel above the centre line, leaving only a canopy.
    c.Fill([&](float x, float y) { return std::max(SdCircle(x, y, 10.5f, cy - 2.0f, 3.6f), y - cy + 0.5f); },
           [&](float x, float y) {
               return Mix(Rgb{230, 250, 255}, Rgb{40, 110, 170}, Clamp01((x - 8 + y - cy + 4) / 9));
           });
    wing(1.0f, 1.0f);  // near wing, in front
    return c;
}

}  // namespace

void MakeUnits(ResourceSet& out) {
    MakeMouse(out);
    // The base is named after the way its barrels lean; Battlefield puts this one at the left edge
    // of the screen.
    out.AddIndexed("RightGunBase", GunBase(1.0f), 0.5f);
    out.AddIndexed("LeftGunBase", GunBase(-1.0f), 0.5f);
    out.AddIndexed("SmashedGun", SmashedGun(), 0.5f);
    out.AddIndexed("City", City(), 0.5f);
    out.AddIndexed("SmashedCity", SmashedCity(), 0.5f);
    // 36 headings ten degrees apart: 0 points up, 9 right, 18 down and 27 left. The number in the
    // name is the heading.
    for (int k = 0; k < 36; ++k) {
        out.AddIndexed("Missile" + std::to_string(k), Missile(float(k) * kPi / 18.0f), 0.45f);
    }
    for (int k = 0; k < 9; ++k) {
        // Picture 4 has a bank of 0.3, and the series runs from -0.14 to 0.74 radians.
        out.AddIndexed("PLANE" + std::to_string(k), Plane(0.3f + float(k - 4) * 0.11f), 0.5f);
    }
}

}  // namespace artgen
