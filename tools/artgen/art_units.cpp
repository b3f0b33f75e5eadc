#include <cmath>
#include <string>

#include "tools/artgen/art.h"

namespace artgen {

void MakeUnits(ResourceSet& out) {
    using namespace palette;
    auto solid = [](float, float) { return -1.0f; };
    Canvas mouse(32, 32);
    mouse.Fill([](float x, float y) { return std::fabs(SdCircle(x, y, 16.5f, 16.5f, 10)) - 1.0f; },
               [](float, float) { return kCyan; });
    out.AddIndexed("Mouse", mouse);

    for (const char* name : {"RightGunBase", "LeftGunBase"}) {
        Canvas base(48, 65);
        base.FillIn(0, 30, 48, 65, solid, [](float, float) { return kSteel; });
        base.FillIn(20, 5, 28, 30, solid, [](float, float) { return kSteelLight; });
        out.AddIndexed(name, base);
    }
    Canvas smashed(48, 64);
    smashed.FillIn(0, 44, 48, 64, solid, [](float, float) { return kRock; });
    out.AddIndexed("SmashedGun", smashed);

    Canvas city(48, 31);
    city.FillIn(0, 8, 48, 31, solid, [](float, float) { return kSteelDark; });
    out.AddIndexed("City", city);
    Canvas ruin(47, 30);
    ruin.FillIn(0, 22, 47, 30, solid, [](float, float) { return kRock; });
    out.AddIndexed("SmashedCity", ruin);

    for (int k = 0; k < 36; ++k) {
        const float a = float(k) * 3.14159265f / 18.0f;
        const float dx = std::sin(a), dy = -std::cos(a);
        Canvas m(32, 32);
        m.Fill([&](float x, float y) { return SdCapsule(x, y, 16.5f - dx * 8, 16.5f - dy * 8, 16.5f + dx * 10, 16.5f + dy * 10, 2); },
               [](float, float) { return kSteel; });
        m.Fill([&](float x, float y) { return SdCircle(x, y, 16.5f - dx * 11, 16.5f - dy * 11, 2.5f); },
               [](float, float) { return kWindow; });
        out.AddIndexed("Missile" + std::to_string(k), m);
    }
    for (int k = 0; k < 9; ++k) {
        Canvas p(64, 64);
        const float tilt = float(k - 4) * 0.08f;
        p.Fill([&](float x, float y) { return SdCapsule(x, y, 6, 32 - tilt * 26, 58, 32 + tilt * 26, 4); },
               [](float, float) { return kSteelLight; });
        p.Fill([&](float x, float y) { return SdCapsule(x, y, 30, 20, 36, 44, 3); },
               [](float, float) { return kSteel; });
        out.AddIndexed("PLANE" + std::to_string(k), p);
    }
}

}  // namespace artgen
