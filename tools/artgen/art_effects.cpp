#include <string>

#include "tools/artgen/art.h"
#include "tools/artgen/noise.h"

namespace artgen {

void MakeEffects(ResourceSet& out) {
    using namespace palette;
    const std::vector<Rgb> fire{{120, 10, 4}, {230, 70, 10}, {255, 190, 40}, {255, 255, 230}};
    for (int k = 1; k <= 30; ++k) {
        Canvas e(128, 128);
        e.Fill([](float x, float y) { return SdCircle(x, y, 64, 64, 62); },
               [&](float x, float y) {
                   const float n = Fbm(x / 12, y / 12, uint32_t(k), 3);
                   const float r = std::hypot(x - 64, y - 64) / 62;
                   return Ramp(fire, Clamp01(1.1f - r * 0.8f + (n - 0.5f) * 0.6f));
               });
        out.AddIndexed("EXPLOSION" + std::to_string(k), e);
    }
    Canvas small(64, 64);
    small.Fill([](float x, float y) { return SdCircle(x, y, 32, 32, 30); },
               [&](float x, float y) { return Ramp(fire, 1 - std::hypot(x - 32, y - 32) / 30); });
    out.AddIndexed("EXPLOSION", small);
    for (int k = 1; k <= 12; ++k) {
        Canvas s(64, 64);
        const float r = 4.0f + float(k) * 2.2f;
        s.Fill([&](float x, float y) { return SdCircle(x, y, 32, 32, r); },
               [&](float, float) { return Ramp(fire, 1 - float(k) / 13); });
        out.AddIndexed("SMALLEXPLOSION" + std::to_string(k), s);
    }
    for (int k = 1; k <= 9; ++k) {
        Canvas s(32, 32);
        const float r = 6.0f + float(k);
        s.Fill([&](float x, float y) { return SdCircle(x, y, 16, 16, r); },
               [&](float, float) { return Rgb{90, 90, 100} * (1.2f - float(k) / 10); });
        out.AddIndexed("SMOKE" + std::to_string(k), s);
    }
    for (int k = 0; k <= 8; ++k) {
        Canvas s(16, 16);
        const float r = k == 0 ? 1.0f : 1.0f + float(4 - std::abs(k - 4)) ;
        s.Fill([&](float x, float y) { return SdCircle(x, y, 8, 8, r); },
               [](float, float) { return kWhite; });
        out.AddIndexed("star" + std::to_string(k), s);
    }
}

}  // namespace artgen
