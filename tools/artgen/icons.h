// The program's icon at every size of the desktop's icon theme, put together from the game's own
// pictures: a blast under the cross-hair in the night sky over the city, with a gun base and a
// falling missile where the size leaves room.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/artgen/resource_set.h"

namespace artgen {

// Premultiplied RGBA, 0..255 per channel, top row first.
struct IconImage {
    int width = 0, height = 0;
    std::vector<float> px;  // r, g, b, a
};

// The icon of size x size pixels.
IconImage MakeIcon(const ResourceSet& set, int size);

// Writes <folder>/<N>x<N>/citadelskyguard.png for each size of the theme, and
// <folder>/window_icon.inc: the 64-pixel icon as C initialisers of 0xAARRGGBB words, for the
// window. False on failure.
bool WriteIcons(const ResourceSet& set, const std::string& folder);

}  // namespace artgen
