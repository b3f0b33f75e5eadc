// Tells whether a picture differs from the one shown last, so that presenting an unchanged picture
// (paused, unfocused, a still screen) sends nothing to the display.
#pragma once

#include <cstdint>
#include <vector>

#include "ddi/core/surface.h"

namespace ddi {

class CChangeWatch {
public:
    // True when the picture differs from the one of the last call that returned true (or when
    // there was none, or after Forget); it is then kept as the one shown. A lost picture is always
    // a change (it shows black) and forgets what was kept.
    bool Changed(const CSurface& picture);
    // The display lost what it showed (a new window surface, an expose): the next picture is a
    // change.
    void Forget();

private:
    int32_t m_width = -1, m_height = -1;
    std::vector<uint16_t> m_shown;
};

}  // namespace ddi
