// The groups of pictures and sounds the generator makes.
#pragma once

#include "tools/artgen/canvas.h"
#include "tools/artgen/resource_set.h"

namespace artgen {

// One palette family and one light (from the upper left) for the whole game.
namespace palette {
inline constexpr Rgb kNightTop{4, 6, 22};
inline constexpr Rgb kNightLow{22, 20, 62};
inline constexpr Rgb kHorizon{70, 38, 86};
inline constexpr Rgb kSteelDark{34, 44, 66};
inline constexpr Rgb kSteel{92, 110, 140};
inline constexpr Rgb kSteelLight{176, 196, 220};
inline constexpr Rgb kRockDark{26, 22, 34};
inline constexpr Rgb kRock{62, 52, 66};
inline constexpr Rgb kRockLight{112, 96, 104};
inline constexpr Rgb kGrass{34, 66, 52};
inline constexpr Rgb kWindow{255, 214, 120};
inline constexpr Rgb kAmber{255, 160, 40};
inline constexpr Rgb kCyan{90, 220, 255};
inline constexpr Rgb kWhite{255, 255, 255};
inline constexpr Rgb kEnemyRed{220, 40, 40};
}  // namespace palette

void MakeBackdrops(ResourceSet& out);  // Title, Ground, ScoreBackground, ScoreTitles, checker
void MakeLettering(ResourceSet& out);  // Font, captions, logos and headings
void MakeUnits(ResourceSet& out);      // Mouse, gun bases, cities, missiles, plane
void MakeEffects(ResourceSet& out);    // explosions, small explosions, smoke, stars
void MakeSounds(ResourceSet& out);

}  // namespace artgen
