#include "tools/artgen/art.h"
#include "tools/artgen/noise.h"

namespace artgen {

void MakeBackdrops(ResourceSet& out) {
    using namespace palette;
    Canvas title(640, 480);
    title.Fill([](float, float) { return -1.0f; },
               [](float, float y) { return Ramp({kNightTop, kNightLow, kHorizon}, y / 480.0f); });
    out.AddTrueColour("Title", title);

    Canvas ground(640, 120);
    ground.Fill([](float x, float y) {
        const float top = (x < 48 || x >= 592) ? 51.0f : 108.0f;
        return top - y;
    }, [](float, float) { return kRock; });
    out.AddIndexed("Ground", ground);

    Canvas score(640, 64);
    score.Fill([](float, float) { return -1.0f; }, [](float, float y) { return Mix(kSteelDark, kNightTop, y / 64); });
    out.AddIndexed("ScoreBackground", score);

    Canvas titles(640, 16);
    titles.FillIn(0, 4, 100, 12, [](float, float) { return -1.0f; }, [](float, float) { return kCyan; });
    titles.FillIn(300, 4, 400, 12, [](float, float) { return -1.0f; }, [](float, float) { return kAmber; });
    titles.FillIn(512, 4, 612, 12, [](float, float) { return -1.0f; }, [](float, float) { return kCyan; });
    out.AddIndexed("ScoreTitles", titles);

    Canvas checker(256, 256);
    checker.Fill([](float x, float y) { return ((int(x) / 32 + int(y) / 32) & 1) ? -1.0f : 1.0f; },
                 [](float, float) { return kSteelDark; });
    out.AddIndexed("checker", checker);
}

}  // namespace artgen
