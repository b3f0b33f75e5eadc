// Where the window opens, for a table of screens: on each, the whole outer frame must lie inside
// the usable area.
#include <gtest/gtest.h>

#include <vector>

#include "platform/window_size.h"

namespace {

using platform::PlaceWindow;
using platform::ScreenArea;
using platform::WindowFrame;
using platform::WindowPlacement;

// The expected x and y are the corner of the picture, not of the frame around it. A requested
// scale of 0 asks for the largest that fits. Rows that leave out the last field of the placement
// expect tooSmall to be false.
struct PlaceCase {
    const char* what;
    ScreenArea usable;
    WindowFrame frame;
    int32_t requested;
    WindowPlacement expected;
};

// Places a 640 x 480 picture for each case: the expected placement, and whenever the outer frame
// can fit, all of it inside the usable area.
void ExpectPlacements(const std::vector<PlaceCase>& cases) {
    for (const PlaceCase& c : cases) {
        const WindowPlacement p = PlaceWindow(c.usable, c.frame, 640, 480, c.requested);
        EXPECT_EQ(p.scale, c.expected.scale) << c.what;
        EXPECT_EQ(p.x, c.expected.x) << c.what;
        EXPECT_EQ(p.y, c.expected.y) << c.what;
        EXPECT_EQ(p.clamped, c.expected.clamped) << c.what;
        EXPECT_EQ(p.tooSmall, c.expected.tooSmall) << c.what;
        // The frame does not grow with the scale: at 2x the openbox frame makes 1280 + 2 by 960 +
        // 27, that is 1282 x 987.
        const int32_t outerWidth = 640 * p.scale + c.frame.left + c.frame.right;
        const int32_t outerHeight = 480 * p.scale + c.frame.top + c.frame.bottom;
        // A frame larger than the area can't lie inside it, so for those rows the exact values
        // above are the whole check.
        if (outerWidth <= c.usable.width && outerHeight <= c.usable.height) {
            EXPECT_GE(p.x - c.frame.left, c.usable.x) << c.what;
            EXPECT_GE(p.y - c.frame.top, c.usable.y) << c.what;
            EXPECT_LE(p.x - c.frame.left + outerWidth, c.usable.x + c.usable.width) << c.what;
            EXPECT_LE(p.y - c.frame.top + outerHeight, c.usable.y + c.usable.height) << c.what;
        }
    }
}

// For the laptop the outer size is 642 x 507: x is (1366 - 642) / 2 + 1 = 363, y is 130 + 22 =
// 152, the odd half pixel dropped. An area that doesn't start at 0 adds its own origin, as with
// the panel: 32 + 30 + 22 = 84. The empty area is placed like the small one, but tooSmall stays
// false.
TEST(PlaceWindow, TakesTheLargestFittingScaleCentredInTheUsableArea) {
    const WindowFrame openbox{1, 22, 1, 5};  // title bar and thin borders
    const WindowFrame none{};
    ExpectPlacements({
        {"1366x768 laptop", {0, 0, 1366, 768}, openbox, 0, {1, 363, 152, false}},
        {"1280x1024", {0, 0, 1280, 1024}, openbox, 0, {1, 320, 280, false}},
        {"1920x1080 with a 32-pixel panel", {0, 32, 1920, 1048}, openbox, 0, {2, 320, 84, false}},
        {"1920x1080 without a window manager", {0, 0, 1920, 1080}, none, 0, {2, 320, 60, false}},
        {"exactly 2x without decoration", {0, 0, 1280, 960}, none, 0, {2, 0, 0, false}},
        {"one pixel short of 2x", {0, 0, 1281, 986}, openbox, 0, {1, 320, 261, false}},
        {"3840x2160", {0, 0, 3840, 2160}, openbox, 0, {4, 640, 128, false}},
        {"second screen to the right", {1920, 0, 1366, 768}, openbox, 0, {1, 2283, 152, false}},
        {"smaller than 1x: top-left, title bar on screen", {0, 0, 640, 480}, openbox, 0, {1, 1, 22, false, true}},
        {"empty area", {0, 0, 0, 0}, openbox, 0, {1, 1, 22, false}},
    });
}

// A scale that doesn't fit falls to the largest that does, not just one step: 3x on 1280x1024 ends
// at 1x, because 2x with its frame is 1282 wide. On 640x480 even 1x doesn't fit, so clamped and
// tooSmall are both set.
TEST(PlaceWindow, AnExplicitScaleIsKeptWhenItFitsAndClampedWhenNot) {
    const WindowFrame openbox{1, 22, 1, 5};
    ExpectPlacements({
        {"1x asked on a large screen", {0, 0, 1920, 1080}, openbox, 1, {1, 640, 308, false}},
        {"2x asked, fits", {0, 0, 1920, 1080}, openbox, 2, {2, 320, 68, false}},
        {"3x asked on 1280x1024", {0, 0, 1280, 1024}, openbox, 3, {1, 320, 280, true}},
        {"2x asked on 1366x768", {0, 0, 1366, 768}, openbox, 2, {1, 363, 152, true}},
        {"8x asked on 3840x2160", {0, 0, 3840, 2160}, openbox, 8, {4, 640, 128, true}},
        {"2x asked on 640x480: 1x at the top-left", {0, 0, 640, 480}, openbox, 2, {1, 1, 22, true, true}},
    });
}

}  // namespace
