// Where a window for the game opens: the largest whole multiple of the picture whose outer frame
// (the picture plus the window manager's decoration) fits the usable area of the screen, centred
// there. A pure function, so that every screen size can be tried without one.
#pragma once

#include <cstdint>

namespace platform {

struct ScreenArea {
    int32_t x = 0, y = 0, width = 0, height = 0;  // the usable part of the screen (no panels)
};

// Decoration around the client area, in pixels (0 where there is no window manager).
struct WindowFrame {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

struct WindowPlacement {
    int32_t scale = 1;      // the client area is scale x the picture
    int32_t x = 0, y = 0;   // top-left corner of the client area
    bool clamped = false;   // the scale asked for did not fit and was lowered
    bool tooSmall = false;  // not even the 1x frame fits the area: the game goes full-screen
};

// `requestedScale` 0 takes the largest scale that fits (at least 1); any other value is used
// unless the frame at that scale is larger than the area, then the largest that fits (at least 1)
// with `clamped` set. The frame is centred in the area; a frame larger than the area even at 1x is
// put at the area's top-left corner, so that its title bar stays on the screen, with `tooSmall` set (unless the area is empty: unknown).
WindowPlacement PlaceWindow(const ScreenArea& usable, const WindowFrame& frame, int32_t pictureWidth,
                            int32_t pictureHeight, int32_t requestedScale);

}  // namespace platform
