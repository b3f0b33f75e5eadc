#include <cmath>

#include "tools/artgen/art.h"
#include "tools/artgen/noise.h"

namespace artgen {

void MakeSounds(ResourceSet& out) {
    auto tone = [](int rate, float seconds, float hz, float level) {
        std::vector<float> s(size_t(float(rate) * seconds));
        for (size_t i = 0; i < s.size(); ++i) {
            const float t = float(i) / float(rate);
            s[i] = level * std::sin(6.2831853f * hz * t) * (1 - float(i) / float(s.size()));
        }
        return s;
    };
    Lcg rng(7);
    std::vector<float> wind(11025 * 4);
    for (size_t i = 0; i < wind.size(); ++i) {
        wind[i] = 0.2f * std::sin(6.2831853f * float(i) / float(wind.size())) * (rng.Uniform() - 0.5f);
    }
    out.AddWave("wind", 11025, 8, wind);
    out.AddWave("Launch", 11025, 16, tone(11025, 0.5f, 300, 0.8f));
    std::vector<float> boom(22050 * 7);
    float lp = 0;
    for (size_t i = 0; i < boom.size(); ++i) {
        lp += 0.05f * ((rng.Uniform() - 0.5f) * 2 - lp);
        boom[i] = 0.4f * lp * std::exp(-float(i) / 30000.0f) * 4;
        boom[i] = std::fmax(-0.4f, std::fmin(0.4f, boom[i]));
    }
    out.AddWave("Explosion", 22050, 8, boom);
    out.AddWave("Beep", 22050, 8, tone(22050, 0.15f, 880, 0.8f));
    out.AddWave("Bonus", 22050, 16, tone(22050, 0.06f, 1200, 0.8f));
    out.AddWave("BonuscitySound", 22050, 8, tone(22050, 1.0f, 660, 0.8f));
    out.AddWave("GameOver", 22050, 8, tone(22050, 2.0f, 220, 0.8f));
}

}  // namespace artgen
