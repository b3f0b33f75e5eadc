// Scales an RGB565 picture into a window's pixels in software: letterboxed (black bars, aspect
// kept), nearest pixel, each channel widened by bit replication. Used where the machine has no GPU
// renderer, so presenting must cost little more than writing the window once: each source row is
// converted once (SSE2), widened across, and copied to the window rows that repeat it.
#pragma once

#include <cstdint>
#include <vector>

#include "ddi/core/surface.h"

namespace ddi {

class CPresentScaler {
public:
    // Where the picture lands inside a window of that size.
    struct Area {
        int32_t x, y, width, height;
    };
    // The largest box of the picture's aspect ratio that fits the window, centred (an odd spare
    // pixel goes to the right or bottom bar). With `integerScale` the box is the largest whole
    // multiple of the picture's size that fits; a window smaller than the picture gets the fitting
    // box all the same. An empty picture or window gives an empty box.
    static Area Letterbox(int32_t sourceWidth, int32_t sourceHeight, int32_t windowWidth, int32_t windowHeight,
                          bool integerScale = false);

    // Whole multiples of the picture only (see Letterbox); takes effect at the next call.
    void SetIntegerScale(bool integerScale);
    bool IntegerScale() const { return m_integerScale; }

    // Draws the picture into 32-bit pixels 0xFFRRGGBB (pitch in pixels, at least windowWidth) and
    // blackens the bars; every pixel of the window is written. A lost picture writes nothing.
    void ToXrgb8888(const CSurface& source, uint32_t* window, int32_t windowWidth, int32_t windowHeight, int32_t pitch);
    // The same into RGB565 pixels (pitch in pixels).
    void ToRgb565(const CSurface& source, uint16_t* window, int32_t windowWidth, int32_t windowHeight, int32_t pitch);

    static uint32_t Widen(uint16_t pixel) {
        const uint32_t r = pixel >> 11, g = (pixel >> 5) & 0x3F, b = pixel & 0x1F;
        return 0xFF000000u | (((r << 3) | (r >> 2)) << 16) | (((g << 2) | (g >> 4)) << 8) | ((b << 3) | (b >> 2));
    }
    // Widens `count` pixels in one pass (SSE2).
    static void WidenRow(const uint16_t* in, uint32_t* out, int32_t count);

    // A run of window columns showing one source column.
    struct Span {
        int32_t start, source;
    };

private:
    // Rebuilds the column and row maps when a size or the mode changes.
    void Prepare(const CSurface& source, int32_t windowWidth, int32_t windowHeight);
    template <typename Pixel>
    void Draw(const CSurface& source, Pixel* window, int32_t windowWidth, int32_t windowHeight, int32_t pitch);
    void ScaleRow(const uint16_t* in, uint32_t* out);
    void ScaleRow(const uint16_t* in, uint16_t* out);

    bool m_integerScale = false;
    bool m_preparedInteger = false;
    int32_t m_sourceWidth = -1, m_sourceHeight = -1, m_windowWidth = -1, m_windowHeight = -1;
    Area m_area{};
    int32_t m_factor = 0;            // whole horizontal factor of the box, 0 when it is not one
    std::vector<int32_t> m_columns;  // source x for each picture column
    std::vector<int32_t> m_rows;     // source y for each picture row
    std::vector<Span> m_spans;       // the runs of equal columns, left to right
    bool m_spread = false;           // no run is longer than four columns
    std::vector<uint32_t> m_line;    // one widened source row
};

}  // namespace ddi
