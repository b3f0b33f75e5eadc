#include "tools/artgen/art.h"
#include "tools/artgen/lettering.h"

namespace artgen {
namespace {

Canvas Caption(const Lettering& font, const std::string& text, int w, int h, Rgb top, Rgb bottom) {
    Canvas c(w, h);
    const Mask m = font.Fit(text, w - 4, h - 4);
    const int ox = (w - m.width) / 2, oy = (h - m.height) / 2;
    for (int y = 0; y < m.height; ++y) {
        for (int x = 0; x < m.width; ++x) {
            c.Blend(ox + x, oy + y, Mix(top, bottom, float(y) / float(m.height)), m.At(x, y));
        }
    }
    return c;
}

}  // namespace

void MakeLettering(ResourceSet& out) {
    using namespace palette;
    const Lettering bold(kBoldFont);
    out.AddIndexed("QORCOPYRIGHT", Caption(bold, "CSG 2026", 96, 28, kSteelLight, kSteel));
    out.AddIndexed("GameOver", Caption(bold, "GAME OVER", 400, 200, kWindow, kEnemyRed));
    out.AddIndexed("BonusCity", Caption(bold, "BONUS CITY", 200, 50, kWindow, kAmber));
    out.AddIndexed("MissileLogo", Caption(bold, "CITADEL", 400, 200, kCyan, kSteel));
    out.AddIndexed("GreatScore", Caption(bold, "GREAT SCORE", 350, 130, kWindow, kAmber));

    Canvas font(1536, 16);
    for (int k = 0; k < 96; ++k) {
        const std::string ch(1, char(32 + k));
        if (k == 0 || k == 95) continue;
        const Mask m = bold.Fit(ch, 15, 15);
        const int ox = 16 * k + 1 + (15 - m.width) / 2, oy = 1 + (15 - m.height) / 2;
        for (int y = 0; y < m.height; ++y) {
            for (int x = 0; x < m.width; ++x) {
                font.Blend(ox + x, oy + y, Mix(kWindow, kAmber, float(y) / 15.0f), m.At(x, y) > 0.4f ? 1.0f : 0.0f);
            }
        }
    }
    out.AddTrueColour("Font", font);
}

}  // namespace artgen
