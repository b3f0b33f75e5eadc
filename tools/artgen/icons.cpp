/*
 * Composes icons from named pictures of the resource set and writes them as PNG files and as a C
 * initialiser list. WriteIcons asks MakeIcon for each size; MakeIcon picks the layout of Close or
 * Scene, brings it to size and rounds the corners. Layers are stacked from back to front with
 * Over. Colour stays premultiplied by alpha through all these steps, which the averaging and
 * blending rely on, and is divided out again just before output. A picture that is not found ends
 * the program.
 */
#include "tools/artgen/icons.h"

#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace artgen {
namespace {

constexpr int kThemeSizes[] = {16, 32, 48, 64, 128, 256};
constexpr int kWindowIconSize = 64;

IconImage Blank(int w, int h) {
    IconImage image;
    image.width = w, image.height = h;
    // All zeros means fully transparent in premultiplied form, so callers need to write only the
    // pixels they cover.
    image.px.assign(size_t(w) * size_t(h) * 4, 0.0f);
    return image;
}

// A picture as the game shows it: keyed pixels transparent, the rest opaque.
IconImage FromPicture(const Picture& p, bool keyed = true) {
    IconImage image = Blank(p.width, p.height);
    for (size_t i = 0; i < size_t(p.width) * size_t(p.height); ++i) {
        // A skipped pixel keeps zero colour as well as zero alpha, so its key colour cannot bleed
        // into the edges when the image is averaged later. With keyed false, as for the title
        // backdrop, key pixels are drawn opaque and leave no holes.
        if (keyed && p.key[i]) continue;
        image.px[i * 4 + 0] = float((p.rgb[i] >> 16) & 0xFF);
        image.px[i * 4 + 1] = float((p.rgb[i] >> 8) & 0xFF);
        image.px[i * 4 + 2] = float(p.rgb[i] & 0xFF);
        image.px[i * 4 + 3] = 255.0f;
    }
    return image;
}

// The part of src from (x0, y0), w x h, averaged by area into an image of outW x outH.
IconImage Resample(const IconImage& src, float x0, float y0, float w, float h, int outW, int outH) {
    IconImage out = Blank(outW, outH);
    // Source pixels per output pixel. Taking 256 down to 128 gives 2, so each output pixel
    // averages a 2 x 2 block.
    const float sx = w / float(outW), sy = h / float(outH);
    for (int oy = 0; oy < outH; ++oy) {
        const float ya = y0 + float(oy) * sy, yb = ya + sy;
        for (int ox = 0; ox < outW; ++ox) {
            const float xa = x0 + float(ox) * sx, xb = xa + sx;
            float sum[4] = {0, 0, 0, 0}, area = 0;
            for (int y = int(std::floor(ya)); y < int(std::ceil(yb)); ++y) {
                // Length of the overlap between source row y and the output pixel's span. At a
                // step of 1.5 the first span is 0 to 1.5, so row 0 weighs 1 and row 1 weighs 0.5.
                const float wy = std::min(yb, float(y + 1)) - std::max(ya, float(y));
                for (int x = int(std::floor(xa)); x < int(std::ceil(xb)); ++x) {
                    const float wx = std::min(xb, float(x + 1)) - std::max(xa, float(x));
                    const float weight = wx * wy;
                    // Counted before the bounds check, so any part of the rectangle outside the
                    // source acts as transparent instead of making the rest weigh more.
                    area += weight;
                    if (x < 0 || y < 0 || x >= src.width || y >= src.height) continue;
                    const float* p = &src.px[(size_t(y) * size_t(src.width) + size_t(x)) * 4];
                    for (int c = 0; c < 4; ++c) sum[c] += p[c] * weight;
                }
            }
            float* q = &out.px[(size_t(oy) * size_t(outW) + size_t(ox)) * 4];
            for (int c = 0; c < 4; ++c) q[c] = area > 0 ? sum[c] / area : 0.0f;
        }
    }
    return out;
}

// Width and height scale independently, so the proportions hold only if the caller keeps them.
IconImage Scaled(const IconImage& src, int outW, int outH) {
    return Resample(src, 0, 0, float(src.width), float(src.height), outW, outH);
}

// Every pixel repeated factor times in both directions, as the game's window scales its picture.
IconImage Enlarged(const IconImage& src, int factor) {
    IconImage out = Blank(src.width * factor, src.height * factor);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
            for (int c = 0; c < 4; ++c)
                out.px[(size_t(y) * size_t(out.width) + size_t(x)) * 4 + c] =
                    src.px[(size_t(y / factor) * size_t(src.width) + size_t(x / factor)) * 4 + c];
    return out;
}

// src over dst with its top-left at (dx, dy).
void Over(IconImage& dst, const IconImage& src, int dx, int dy) {
    for (int y = 0; y < src.height; ++y) {
        for (int x = 0; x < src.width; ++x) {
            const int tx = dx + x, ty = dy + y;
            // Layers may hang over any edge of dst; the part outside is dropped.
            if (tx < 0 || ty < 0 || tx >= dst.width || ty >= dst.height) continue;
            const float* s = &src.px[(size_t(y) * size_t(src.width) + size_t(x)) * 4];
            float* d = &dst.px[(size_t(ty) * size_t(dst.width) + size_t(tx)) * 4];
            const float keep = 1.0f - s[3] / 255.0f;
            // With premultiplied colour one formula serves all four channels. Alpha 51 over an
            // opaque pixel gives 51 + 255 * 0.8 = 255, so an opaque backdrop stays opaque.
            for (int c = 0; c < 4; ++c) d[c] = s[c] + d[c] * keep;
        }
    }
}

// Cuts the corners round, anti-aliased, radius r pixels.
void RoundCorners(IconImage& image, float r) {
    const float w = float(image.width), h = float(image.height);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const float fx = float(x) + 0.5f, fy = float(y) + 0.5f;
            // Measured at the pixel centre: a centre right on the outline gets half coverage, and
            // the change from full to none spans one pixel.
            const float cover = Clamp01(0.5f - SdRoundBox(fx, fy, 0, 0, w, h, r));
            float* p = &image.px[(size_t(y) * size_t(image.width) + size_t(x)) * 4];
            // Alpha and colour must shrink together to stay premultiplied.
            for (int c = 0; c < 4; ++c) p[c] *= cover;
        }
    }
}

// Exits with status 1 if the picture is absent, so callers can use the reference without a check.
const Picture& Need(const ResourceSet& set, const char* name) {
    const Picture* p = set.FindPicture(name);
    if (p == nullptr) {
        std::fprintf(stderr, "csg_artgen: the icon needs the picture %s\n", name);
        std::exit(1);
    }
    return *p;
}

// The full scene in game pixels, 128 x 128: the lower right of the title's sky and skyline, a gun
// base on the left, a missile falling with its smoke, and a blast under the cross-hair.
IconImage Scene(const ResourceSet& set) {
    const IconImage title = FromPicture(Need(set, "Title"), false);
    IconImage scene = Resample(title, 384, 224, 256, 256, 128, 128);

    const IconImage smoke = FromPicture(Need(set, "SMOKE3"));
    // Four puffs step down the diagonal from (2, 4) to (23, 25). The missile is drawn after them
    // and so lies over the end of its trail.
    for (int i = 0; i < 4; ++i) Over(scene, Scaled(smoke, 12, 12), 2 + 7 * i, 4 + 7 * i);
    Over(scene, FromPicture(Need(set, "Missile5")), 22, 22);

    Over(scene, FromPicture(Need(set, "LeftGunBase")), 0, 128 - 65);

    const IconImage blast = Scaled(FromPicture(Need(set, "EXPLOSION10")), 76, 76);
    Over(scene, blast, 48, 10);
    // The blast's centre is its corner plus 38, half of 76. Going back 16 more centres a 32-pixel
    // cross-hair on it.
    Over(scene, FromPicture(Need(set, "Mouse")), 48 + 38 - 16, 10 + 38 - 16);
    return scene;
}

// The small sizes keep what still reads: the blast under the cross-hair in the night sky.
IconImage Close(const ResourceSet& set, int size) {
    const IconImage title = FromPicture(Need(set, "Title"), false);
    IconImage icon = Resample(title, 400, 120, 200, 200, size, size);
    // Multiplying before dividing keeps the integer fraction exact: size 32 gives a blast of 26 at
    // offset 3, size 16 gives 11 at offset 2.
    const int blastSize = size >= 32 ? size * 13 / 16 : size * 11 / 16;
    const int at = (size - blastSize) / 2;
    Over(icon, Scaled(FromPicture(Need(set, "EXPLOSION10")), blastSize, blastSize), at, at);
    // The cross-hair at half its size, its ring round the blast at 16 pixels and inside it at 32.
    const IconImage mouse = FromPicture(Need(set, "Mouse"));
    const int mouseSize = 16;
    IconImage small = Scaled(mouse, mouseSize, mouseSize);
    // Thin lines fade when shrunk: bring their coverage back up.
    for (size_t i = 0; i < small.px.size(); i += 4) {
        const float a = small.px[i + 3];
        if (a <= 0) continue;
        // Alpha grows 2.2 times but stops at 255: 100 becomes 220, while 200 becomes 255 with a
        // factor of 1.275. Colour takes the same factor, so the hue stays and only the coverage
        // rises. Zero alpha is skipped above because it would divide by zero.
        const float boost = std::min(255.0f, a * 2.2f) / a;
        for (int c = 0; c < 4; ++c) small.px[i + c] = std::min(255.0f, small.px[i + c] * boost);
    }
    Over(icon, small, (size - mouseSize) / 2, (size - mouseSize) / 2);
    return icon;
}

}  // namespace

IconImage MakeIcon(const ResourceSet& set, int size) {
    IconImage icon;
    // Up to 32 pixels the simple layout is used. 256 is exactly twice the 128-pixel scene, so
    // whole pixels are repeated and stay sharp; other sizes are averaged from the scene.
    if (size <= 32) {
        icon = Close(set, size);
    } else if (size == 256) {
        icon = Enlarged(Scene(set), 2);
    } else {
        icon = Scaled(Scene(set), size, size);
    }
    // The radius is an eighth of the side, 8 pixels at size 64. Rounding comes last so that it
    // works on final pixels and is not blurred by scaling.
    RoundCorners(icon, float(size) * 0.125f);
    return icon;
}

bool WriteIcons(const ResourceSet& set, const std::string& folder) {
    std::error_code ec;
    for (int size : kThemeSizes) {
        const std::string dir = folder + "/" + std::to_string(size) + "x" + std::to_string(size);
        std::filesystem::create_directories(dir, ec);
        // The error code is tested, not the return value, because create_directories also returns
        // false when the folder already exists.
        if (ec) return false;
        const IconImage icon = MakeIcon(set, size);
        std::vector<uint8_t> rgba(icon.px.size());
        for (size_t i = 0; i < icon.px.size(); i += 4) {
            // PNG stores colour not multiplied by alpha, so it is divided out here: colour 20 at
            // alpha 51 becomes 100. The cap absorbs rounding above 255, and zero alpha gives black
            // instead of a division by zero.
            const float a = icon.px[i + 3];
            for (int c = 0; c < 3; ++c)
                rgba[i + c] = uint8_t(std::lround(a > 0 ? std::min(255.0f, icon.px[i + c] * 255.0f / a) : 0.0f));
            rgba[i + 3] = uint8_t(std::lround(std::min(255.0f, a)));
        }
        if (stbi_write_png((dir + "/citadelskyguard.png").c_str(), size, size, 4, rgba.data(), size * 4) == 0)
            return false;
    }

    const IconImage window = MakeIcon(set, kWindowIconSize);
    // Opening a file does not create its folder; the loop above has already done so by making the
    // size folders inside it.
    std::ofstream inc(folder + "/window_icon.inc");
    inc << "// Generated by csg_artgen: the " << kWindowIconSize << "-pixel icon, 0xAARRGGBB, top row first.\n";
    for (size_t i = 0; i < window.px.size(); i += 4) {
        const float a = window.px[i + 3];
        uint32_t word = uint32_t(std::lround(std::min(255.0f, a))) << 24;
        for (int c = 0; c < 3; ++c) {
            const float v = a > 0 ? std::min(255.0f, window.px[i + c] * 255.0f / a) : 0.0f;
            // Shifts of 16, 8 and 0 place red, green and blue below the alpha byte.
            word |= uint32_t(std::lround(v)) << (16 - 8 * c);
        }
        char text[16];
        std::snprintf(text, sizeof(text), "0x%08X,", word);
        inc << text << ((i / 4 + 1) % 8 == 0 ? "\n" : " ");
    }
    // A stream stays in its failed state, so a file that could not be opened is reported here too.
    return bool(inc);
}

}  // namespace artgen
