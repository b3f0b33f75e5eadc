// The program's icon for its window: the 64-pixel size of the icon the desktop shows.
#pragma once

#include <cstdint>

namespace res {

struct WindowIcon {
    int size;                // width and height in pixels
    const uint32_t* pixels;  // size x size words 0xAARRGGBB, top row first
};

WindowIcon GetWindowIcon();

}  // namespace res
