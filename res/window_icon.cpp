#include "res/window_icon.h"

namespace res {

namespace {

constexpr int kSize = 64;
// csg_artgen --icons writes these words.
constexpr uint32_t kPixels[kSize * kSize] = {
#include <window_icon.inc>  // generated in the build folder
};

}  // namespace

WindowIcon GetWindowIcon() { return {kSize, kPixels}; }

}  // namespace res
