// A floating-point RGBA drawing surface (premultiplied alpha, channels 0..255) with anti-aliased
// shape filling through signed distance functions. Pixel (x, y) has its centre at (x+0.5, y+0.5).
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

namespace artgen {

struct Rgb {
    float r = 0, g = 0, b = 0;
};

inline Rgb operator+(Rgb a, Rgb b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
inline Rgb operator-(Rgb a, Rgb b) { return {a.r - b.r, a.g - b.g, a.b - b.b}; }
inline Rgb operator*(Rgb a, float k) { return {a.r * k, a.g * k, a.b * k}; }
inline Rgb Mix(Rgb a, Rgb b, float t) { return a + (b - a) * t; }
inline float Clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }
inline float Smooth(float e0, float e1, float v) {
    const float t = Clamp01((v - e0) / (e1 - e0));
    return t * t * (3 - 2 * t);
}
// A colour from a gradient of stops spread evenly over t in [0, 1].
Rgb Ramp(const std::vector<Rgb>& stops, float t);

class Canvas {
public:
    Canvas(int width, int height);

    int width() const { return width_; }
    int height() const { return height_; }

    // Paints colour c with coverage alpha over what is there.
    void Blend(int x, int y, Rgb c, float alpha = 1.0f);
    // Replaces the pixel.
    void Set(int x, int y, Rgb c, float alpha = 1.0f);
    void Clear(int x, int y) { Set(x, y, {}, 0); }
    // Colour composited over black, and coverage.
    Rgb At(int x, int y) const;
    float AlphaAt(int x, int y) const;
    bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }

    // Fills the shape sdf(x, y) < 0 with shade(x, y), anti-aliased over one pixel, alpha scaled.
    template <class Sdf, class Shade>
    void Fill(Sdf sdf, Shade shade, float alpha = 1.0f) {
        FillIn(0, 0, width_, height_, sdf, shade, alpha);
    }
    template <class Sdf, class Shade>
    void FillIn(int x0, int y0, int x1, int y1, Sdf sdf, Shade shade, float alpha = 1.0f) {
        x0 = std::max(x0, 0), y0 = std::max(y0, 0);
        x1 = std::min(x1, width_), y1 = std::min(y1, height_);
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                const float fx = float(x) + 0.5f, fy = float(y) + 0.5f;
                const float cover = Clamp01(0.5f - sdf(fx, fy));
                if (cover > 0) Blend(x, y, shade(fx, fy), cover * alpha);
            }
        }
    }

    // Copies src (with its coverage) over this canvas with its top-left at (dx, dy).
    void Draw(const Canvas& src, int dx, int dy);

private:
    int width_, height_;
    std::vector<float> px_;  // r, g, b, a per pixel, premultiplied
};

// Signed distances (negative inside).
float SdCircle(float x, float y, float cx, float cy, float r);
float SdBox(float x, float y, float x0, float y0, float x1, float y1);
float SdRoundBox(float x, float y, float x0, float y0, float x1, float y1, float radius);
float SdCapsule(float x, float y, float ax, float ay, float bx, float by, float r);
// Polygon given as x0, y0, x1, y1, ...
float SdPolygon(float x, float y, const std::vector<float>& points);

}  // namespace artgen
