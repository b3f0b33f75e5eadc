/*
 * Draws the animation frames for explosions, small bursts, smoke puffs and stars, and stores each
 * frame under a numbered name. A frame is computed from scratch out of its number or phase, never
 * from the frame before, so motion is smooth only because the formulas and seeds are shared across
 * a sequence. Shapes fade by dropping pixels against dither or hash thresholds, not by
 * transparency. The small bursts also share one list of sparks, which must be filled before the
 * first of them is drawn.
 */
#include <cmath>
#include <string>

#include "tools/artgen/art.h"
#include "tools/artgen/exact_math.h"
#include "tools/artgen/lcg.h"
#include "tools/artgen/noise.h"

namespace artgen {
namespace {

constexpr float kPi = 3.14159265358979f;

// Fire colours from embers to white heat.
const std::vector<Rgb> kFire{{70, 8, 12},    {150, 16, 8},    {215, 56, 8},   {248, 120, 16},
                             {255, 190, 50}, {255, 240, 150}, {255, 255, 240}};

// Comparing a value with this thins a picture in a regular pattern: requiring more than 0.5 keeps
// 8 pixels of every 16.
float Bayer(int x, int y) {
    static const int m[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    return (float(m[y & 3][x & 3]) + 0.5f) / 16.0f;
}

// Turbulence that turns with phase (0..1 is one full loop), so frames loop seamlessly.
float Churn(float x, float y, float phase, uint32_t seed) {
    // One layer turns once forwards while the other turns twice backwards. Both make whole turns,
    // so phase 1 samples the same noise as phase 0; a fractional number of turns would make the
    // loop jump. At phase 0.25 the layers stand at 90 and -180 degrees.
    const float a = phase * 2.0f * kPi, b = -phase * 4.0f * kPi;
    const float ax = x * exact::Cos(a) - y * exact::Sin(a), ay = x * exact::Sin(a) + y * exact::Cos(a);
    const float bx = x * exact::Cos(b) - y * exact::Sin(b), by = x * exact::Sin(b) + y * exact::Cos(b);
    const float warp = Fbm(ax / 26.0f + 7, ay / 26.0f + 3, seed, 2) * 2.0f;
    return 0.6f * Fbm(ax / 22.0f + warp, ay / 22.0f, seed + 10, 3) +
           0.4f * Fbm(bx / 14.0f, by / 14.0f - warp, seed + 20, 2);
}

// One blast frame: a fireball filling its circle, white-hot in the middle.
Canvas Fireball(int size, float phase, uint32_t seed) {
    Canvas c(size, size);
    const float centre = float(size) / 2.0f, scale = float(size) / 128.0f;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // Coordinates are scaled to a 128-pixel picture, so the radii below hold for any size;
            // a 64-pixel ball is the same design at half scale.
            const float fx = (float(x) + 0.5f - centre) / scale, fy = (float(y) + 0.5f - centre) / scale;
            const float r = exact::Hypot(fx, fy);
            const float angle = exact::Atan2(fy, fx);
            // flame tongues at the rim, never inside radius 57
            const float rim =
                57.5f + 5.0f * Fbm(exact::Cos(angle) * 3 + 9, exact::Sin(angle) * 3 + phase * 6.0f, seed + 40, 2);
            // The cap of 63 keeps the tongues within the picture, whose half width is 64.
            if (r > std::min(rim, 63.0f)) continue;
            const float n = Churn(fx, fy, phase, seed);
            const float core = 1.0f - r / 62.0f;
            // With n at 0.5 the noise adds nothing: heat is 0.775 at radius 31 and passes 1 at the
            // centre, where the clamp makes it white. Noise moves this by 0.6 for each half step
            // of n.
            float heat = 0.3f + core * 0.95f + (n - 0.5f) * 1.2f;
            heat += 0.3f * Smooth(30, 0, r);
            heat = Clamp01(heat);
            Rgb col = Ramp(kFire, heat);
            if (r > rim - 2.0f) col = col * 0.75f;  // a darker seam at the very edge
            c.Set(x, y, col);
        }
    }
    return c;
}

// A spark's state at the moment of the blast; velocities are in pixels per frame.
struct Spark {
    float x, y, vx, vy, heat;
};

// Frame f (0..11) of the short burst: flash, fire and flying debris, then smoke that fades.
Canvas SmallBurst(int f, const std::vector<Spark>& start) {
    Canvas c(64, 64);
    const float t = float(f);
    // glowing cinders left behind, spreading, cooling and thinning out
    if (f >= 3) {
        // The radius grows from 13.8 in frame 3 to 26.6 in frame 11, while keep holds 0.8 up to
        // frame 4 and sinks to 0.1 by the last.
        const float radius = 9.0f + t * 1.6f;
        const float keep = 0.8f - Clamp01((t - 4.0f) / 8.0f) * 0.8f;
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 64; ++x) {
                // The centre sinks by 0.4 rows a frame, 4 rows by frame 10.
                const float fx = float(x) + 0.5f - 32, fy = float(y) + 0.5f - 32 - t * 0.4f;
                const float n = Fbm(float(x) / 5.0f, float(y) / 5.0f - t * 0.3f, 300, 3);
                const float d = exact::Hypot(fx, fy) - radius * (0.75f + 0.5f * n);
                // The frame number goes into the hash, so the cinders flicker from frame to frame,
                // while the Bayer part stays put.
                if (d > 0 ||
                    0.6f * Hash01(uint32_t(x), uint32_t(y), uint32_t(f)) + 0.4f * Bayer(x, y) > keep * n * 1.6f)
                    continue;
                const float heat = Clamp01(0.55f - t * 0.035f + (n - 0.5f) * 0.6f);
                c.Set(x, y, Ramp(kFire, heat));
            }
        }
    }
    // the fire: a white flash that swells into a flame ball and burns out
    if (f <= 7) {
        // The ball swells to 20.8 in frame 4, then shrinks: 19.5 in frame 5 and 16.9 in frame 7.
        // It is drawn over the cinders, which show only around it and through its holes.
        const float radius = f == 0 ? 9.0f : 8.0f + t * 3.2f - (t > 4 ? (t - 4) * 4.5f : 0.0f);
        const float hot = 1.0f - t / 8.0f;
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 64; ++x) {
                const float fx = float(x) + 0.5f - 32, fy = float(y) + 0.5f - 32;
                const float n = Fbm(float(x) / 6.0f + t, float(y) / 6.0f, 310, 3);
                const float r = exact::Hypot(fx, fy);
                const float d = r - radius * (0.7f + 0.6f * n);
                if (d > 0) continue;
                // The threshold rises by 0.25 a frame from frame 5, so the coolest noise opens up
                // first.
                if (f >= 5 && n + Bayer(x, y) * 0.5f < (t - 4.0f) * 0.25f) continue;  // breaking up
                const float heat = Clamp01(hot * (1.1f - r / (radius + 1)) + n * 0.5f + (f == 0 ? 0.6f : 0.0f));
                c.Set(x, y, Ramp(kFire, heat));
            }
        }
    }
    if (f == 0) {  // rays of the flash
        for (int a = 0; a < 8; ++a) {
            // Eight rays 45 degrees apart, long and short in turn. The 0.3 tilts them off the
            // pixel axes.
            const float ang = float(a) * kPi / 4 + 0.3f;
            const float len = a % 2 ? 14.0f : 22.0f;
            c.Fill(
                [&](float x, float y) {
                    return SdCapsule(x, y, 32, 32, 32 + exact::Cos(ang) * len, 32 + exact::Sin(ang) * len, 1.0f);
                },
                [](float, float) {
                    return Rgb{255, 250, 220};
                });
        }
    }
    // debris sparks with short trails, slowed by the air and pulled down
    for (const Spark& s0 : start) {
        // Works on a copy, because the list serves all twelve frames. The flight is replayed from
        // the start in f + 1 steps, so even frame 0 has moved once, and the trail spans the last
        // step only.
        Spark s = s0;
        float px = s.x, py = s.y;
        for (int i = 0; i <= f; ++i) {
            px = s.x, py = s.y;
            s.x += s.vx, s.y += s.vy;
            s.vx *= 0.86f, s.vy = s.vy * 0.86f + 0.35f;
            s.heat *= 0.82f;
        }
        // Heat 1.0 lasts through frame 9 and heat 0.7 through frame 7, so the sparks go out at
        // different times.
        if (s.heat < 0.12f) continue;
        const Rgb col = Ramp(kFire, Clamp01(s.heat + 0.2f));
        c.Fill([&](float x, float y) { return SdCapsule(x, y, px, py, s.x, s.y, 0.6f); },
               [&](float, float) { return col; });
    }
    return c;
}

// Smoke puff: lumps lit from the upper left; from frame 3 on it thins out to nothing.
Canvas Puff(int frame) {
    Canvas c(32, 32);
    // Expects frames from 1. The two branches meet at 1.4 in frame 3, so growth slows without a
    // jump; grow reaches 5 in frame 9, when keep is down to about 0.08.
    const float grow = frame <= 3 ? float(frame - 1) * 0.7f : 1.4f + float(frame - 3) * 0.6f;
    const float keep = frame <= 3 ? 1.0f : 1.0f - float(frame - 3) / 6.5f;
    const float lumps[][3] = {{16, 17, 4.5f},    {13, 15.5f, 3.2f}, {19, 15, 3.4f},
                              {15.5f, 13, 3.2f}, {18, 19, 3.0f},    {13.5f, 18.5f, 2.8f}};
    const float wobble = frame <= 3 ? float(frame - 2) * 0.5f : 0.0f;  // billowing
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const float fx = float(x) + 0.5f, fy = float(y) + 0.5f;
            float d = 1e9f, lit = 0;
            for (int i = 0; i < 6; ++i) {
                // Lumps drift away from (16, 16) in proportion to their distance: at grow 2, one
                // at 13 moves to 11.5. Odd and even lumps sway in opposite directions.
                const float lx = lumps[i][0] + (lumps[i][0] - 16) * grow * 0.25f + (i % 2 ? wobble : -wobble);
                const float ly = lumps[i][1] + (lumps[i][1] - 16) * grow * 0.25f;
                const float r = lumps[i][2] + grow * 0.8f;
                const float di = exact::Hypot(fx - lx, fy - ly) - r;
                // The lump whose surface is nearest decides the light, so each keeps its own
                // bright side and the puff does not look flat.
                if (di < d) {
                    d = di;
                    lit = Clamp01(0.5f - ((fx - lx) + (fy - ly)) / (2.4f * r));
                }
            }
            if (d > 0) continue;
            // No frame number here, unlike the cinders: each pixel keeps its threshold, so the
            // smoke thins steadily without flickering.
            const float n = Hash01(uint32_t(x), uint32_t(y), 500);
            if (0.55f * n + 0.45f * Bayer(x, y) > keep) continue;
            if (d > -1.0f && Bayer(x, y) > 0.5f) continue;  // a ragged, thin rim
            const float fade = 0.7f + 0.3f * keep;
            c.Set(x, y, Mix(Rgb{44, 46, 62}, Rgb{132, 132, 148}, lit) * fade);
        }
    }
    return c;
}

Canvas Star(int frame) {
    Canvas c(16, 16);
    // The middle of pixel 8, so the star is symmetrical about a single pixel.
    const float cx = 8.5f, cy = 8.5f;
    static const float strength[9] = {0.0f, 0.25f, 0.5f, 0.8f, 1.0f, 0.85f, 0.6f, 0.35f, 0.15f};
    // The table has nine entries, so frame must be 0 to 8.
    const float p = strength[frame];
    if (frame == 0) {
        c.Set(8, 8, {230, 236, 255});
        for (const auto& d : {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}}) {
            c.Set(8 + d.first, 8 + d.second, {70, 80, 130});
        }
        return c;
    }
    const float ray = 2.0f + 5.5f * p;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            const float dx = std::fabs(float(x) + 0.5f - cx), dy = std::fabs(float(y) + 0.5f - cy);
            // The second factor is already 0 one pixel off the axis, which keeps the arms one
            // pixel wide. Taking the larger value instead of the sum stops the crossing from
            // saturating.
            const float cross = std::max(Clamp01(1.0f - dx / ray) * Clamp01(1.2f - dy * 1.4f),
                                         Clamp01(1.0f - dy / ray) * Clamp01(1.2f - dx * 1.4f));
            const float diag =
                Clamp01(1.0f - (dx + dy) / (ray * 0.9f)) * Clamp01(1.2f - std::fabs(dx - dy) * 1.2f) * 0.6f;
            const float glow = Clamp01(1.0f - exact::Hypot(dx, dy) / (1.0f + 2.0f * p));
            // The diagonals are scaled by p once more, so they stand out only in the bright
            // frames.
            const float v = std::max(std::max(cross, diag * p), glow);
            if (v < 0.18f) continue;
            c.Set(x, y, Mix(Rgb{60, 80, 170}, Rgb{255, 255, 255}, Clamp01(v * (0.6f + 0.5f * p))));
        }
    }
    return c;
}

}  // namespace

void MakeEffects(ResourceSet& out) {
    const uint32_t seed = 1200;
    for (int k = 1; k <= 30; ++k) {
        // 1 to 22 are one seamless loop; 23 to 30 fall between its frames.
        const float phase = k <= 22 ? float(k - 1) / 22.0f : (float(k - 23) * 2.75f + 0.5f) / 22.0f;
        out.AddIndexed("EXPLOSION" + std::to_string(k), Fireball(128, phase, seed), 0.5f);
    }
    out.AddIndexed("EXPLOSION", Fireball(64, 0.3f, seed + 1), 0.5f);

    Lcg rng(77);
    std::vector<Spark> sparks;
    for (int i = 0; i < 36; ++i) {
        // The draws come from one running generator, so adding or reordering one changes every
        // later spark. The -1 below gives the debris an upward kick, as rows count downwards.
        const float a = rng.Range(0, 2 * kPi), v = rng.Range(1.5f, 5.0f);
        sparks.push_back({32, 32, exact::Cos(a) * v, exact::Sin(a) * v - 1.0f, rng.Range(0.7f, 1.0f)});
    }
    for (int k = 1; k <= 12; ++k) {
        out.AddIndexed("SMALLEXPLOSION" + std::to_string(k), SmallBurst(k - 1, sparks), 0.5f);
    }
    // Puff counts its frames from 1 and Star from 0, so the loops pass k unchanged, while
    // SmallBurst above needs k - 1.
    for (int k = 1; k <= 9; ++k) out.AddIndexed("SMOKE" + std::to_string(k), Puff(k), 0.5f);
    for (int k = 0; k <= 8; ++k) out.AddIndexed("star" + std::to_string(k), Star(k), 0.5f);
}

}  // namespace artgen
