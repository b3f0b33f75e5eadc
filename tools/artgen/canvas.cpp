/*
 * Implements the pixel store and the distance functions behind Canvas. Blend, Set and Draw write
 * premultiplied colour into px_, and pixels outside the surface are ignored, so callers may draw
 * across the edges. The Sd functions keep no state; Fill turns their results into coverage, which
 * then arrives at Blend as alpha.
 */
#include "tools/artgen/canvas.h"

#include "tools/artgen/exact_math.h"

namespace artgen {

// Needs at least one stop.
Rgb Ramp(const std::vector<Rgb>& stops, float t) {
    if (stops.size() == 1) return stops[0];
    const float pos = Clamp01(t) * float(stops.size() - 1);
    // Stopping at the last pair keeps t = 1 in bounds: with three stops pos is 2, i becomes 1 and
    // the mix fraction is 1.
    const size_t i = std::min(size_t(pos), stops.size() - 2);
    return Mix(stops[i], stops[i + 1], pos - float(i));
}

Canvas::Canvas(int width, int height) : width_(width), height_(height), px_(size_t(width) * size_t(height) * 4, 0.0f) {}

void Canvas::Blend(int x, int y, Rgb c, float alpha) {
    if (!Inside(x, y)) return;
    alpha = Clamp01(alpha);
    float* p = &px_[(size_t(y) * size_t(width_) + size_t(x)) * 4];
    const float keep = 1.0f - alpha;
    // c arrives unmultiplied and is scaled by alpha here, while the stored value already carries
    // its own alpha.
    p[0] = c.r * alpha + p[0] * keep;
    p[1] = c.g * alpha + p[1] * keep;
    p[2] = c.b * alpha + p[2] * keep;
    p[3] = alpha + p[3] * keep;
}

void Canvas::Set(int x, int y, Rgb c, float alpha) {
    if (!Inside(x, y)) return;
    float* p = &px_[(size_t(y) * size_t(width_) + size_t(x)) * 4];
    p[0] = c.r * alpha, p[1] = c.g * alpha, p[2] = c.b * alpha, p[3] = alpha;
}

Rgb Canvas::At(int x, int y) const {
    if (!Inside(x, y)) return {};
    const float* p = &px_[(size_t(y) * size_t(width_) + size_t(x)) * 4];
    return {p[0], p[1], p[2]};
}

float Canvas::AlphaAt(int x, int y) const {
    return Inside(x, y) ? px_[(size_t(y) * size_t(width_) + size_t(x)) * 4 + 3] : 0.0f;
}

void Canvas::Draw(const Canvas& src, int dx, int dy) {
    for (int y = 0; y < src.height(); ++y) {
        for (int x = 0; x < src.width(); ++x) {
            const float a = src.AlphaAt(x, y);
            if (a <= 0 || !Inside(x + dx, y + dy)) continue;
            const Rgb c = src.At(x, y);
            float* p = &px_[(size_t(y + dy) * size_t(width_) + size_t(x + dx)) * 4];
            const float keep = 1.0f - a;
            // The source colour is premultiplied already, so it is not scaled by a again.
            p[0] = c.r + p[0] * keep;
            p[1] = c.g + p[1] * keep;
            p[2] = c.b + p[2] * keep;
            p[3] = a + p[3] * keep;
        }
    }
}

float SdCircle(float x, float y, float cx, float cy, float r) { return exact::Hypot(x - cx, y - cy) - r; }

float SdBox(float x, float y, float x0, float y0, float x1, float y1) {
    const float cx = (x0 + x1) * 0.5f, cy = (y0 + y1) * 0.5f;
    const float dx = std::fabs(x - cx) - (x1 - x0) * 0.5f;
    const float dy = std::fabs(y - cy) - (y1 - y0) * 0.5f;
    const float ox = std::max(dx, 0.0f), oy = std::max(dy, 0.0f);
    // Outside, the first term is the distance to the nearest edge or corner; inside it is zero and
    // the second gives the negative depth.
    return exact::Hypot(ox, oy) + std::min(std::max(dx, dy), 0.0f);
}

float SdRoundBox(float x, float y, float x0, float y0, float x1, float y1, float radius) {
    return SdBox(x, y, x0 + radius, y0 + radius, x1 - radius, y1 - radius) - radius;
}

float SdCapsule(float x, float y, float ax, float ay, float bx, float by, float r) {
    const float px = x - ax, py = y - ay, vx = bx - ax, vy = by - ay;
    const float len2 = vx * vx + vy * vy;
    // h is the nearest point along the segment; a segment of no length becomes a circle.
    const float h = len2 > 0 ? Clamp01((px * vx + py * vy) / len2) : 0.0f;
    return exact::Hypot(px - vx * h, py - vy * h) - r;
}

float SdPolygon(float x, float y, const std::vector<float>& pts) {
    const size_t n = pts.size() / 2;
    float best = 1e30f;
    bool inside = false;
    // j trails i and starts at the last point, which closes the outline.
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const float xi = pts[2 * i], yi = pts[2 * i + 1], xj = pts[2 * j], yj = pts[2 * j + 1];
        const float ex = xj - xi, ey = yj - yi, wx = x - xi, wy = y - yi;
        const float len2 = ex * ex + ey * ey;
        const float h = len2 > 0 ? Clamp01((wx * ex + wy * ey) / len2) : 0.0f;
        best = std::min(best, exact::Hypot(wx - ex * h, wy - ey * h));
        // Each edge crossed by a ray to the right flips inside. The uneven comparison counts a
        // shared vertex once and rules out yi == yj, so the division is defined.
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) inside = !inside;
    }
    return inside ? -best : best;
}

}  // namespace artgen
