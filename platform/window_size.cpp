/*
 * Settles the scale first, comparing the request with the largest one that fits, then centres the
 * outer frame at that scale. Sizes are worked out in 64 bits and the position is narrowed only at
 * the end.
 */
#include "platform/window_size.h"

#include <algorithm>

namespace platform {

WindowPlacement PlaceWindow(const ScreenArea& usable, const WindowFrame& frame, int32_t pictureWidth,
                            int32_t pictureHeight, int32_t requestedScale) {
    WindowPlacement p;
    const int64_t frameWidth = int64_t{frame.left} + frame.right;
    const int64_t frameHeight = int64_t{frame.top} + frame.bottom;
    int32_t fits = 1;
    if (pictureWidth > 0 && pictureHeight > 0) {
        // Without a frame, a 1920 x 1080 area and a 640 x 480 picture give 3 across and 2 down, so
        // 2 fits. The clamp below turns a zero or negative quotient into 1.
        const int64_t across = (usable.width - frameWidth) / pictureWidth;
        const int64_t down = (usable.height - frameHeight) / pictureHeight;
        fits = static_cast<int32_t>(std::clamp<int64_t>(std::min(across, down), 1, 1 << 16));
    }
    if (requestedScale <= 0) {
        p.scale = fits;
    } else if (requestedScale > fits) {
        p.scale = fits;
        p.clamped = true;
    } else {
        p.scale = requestedScale;
    }
    const int64_t outerWidth = int64_t{pictureWidth} * p.scale + frameWidth;
    const int64_t outerHeight = int64_t{pictureHeight} * p.scale + frameHeight;
    const int64_t left = usable.x + std::max<int64_t>(0, (usable.width - outerWidth) / 2);
    const int64_t top = usable.y + std::max<int64_t>(0, (usable.height - outerHeight) / 2);
    // An unknown (empty) area says nothing about the screen.
    p.tooSmall = usable.width > 0 && usable.height > 0 && (outerWidth > usable.width || outerHeight > usable.height);
    // Adding the left and top borders turns the outer corner into the client area's.
    p.x = static_cast<int32_t>(left + frame.left);
    p.y = static_cast<int32_t>(top + frame.top);
    return p;
}

}  // namespace platform
