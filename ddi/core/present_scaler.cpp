#include "ddi/core/present_scaler.h"

#include <algorithm>
#include <cstring>

namespace ddi {

CPresentScaler::Area CPresentScaler::Letterbox(int32_t sourceWidth, int32_t sourceHeight, int32_t windowWidth,
                                               int32_t windowHeight) {
    if (sourceWidth <= 0 || sourceHeight <= 0 || windowWidth <= 0 || windowHeight <= 0) return {0, 0, 0, 0};
    int64_t width = windowWidth, height = windowHeight;
    if (int64_t{windowWidth} * sourceHeight <= int64_t{windowHeight} * sourceWidth) {
        height = int64_t{windowWidth} * sourceHeight / sourceWidth;
    } else {
        width = int64_t{windowHeight} * sourceWidth / sourceHeight;
    }
    return {static_cast<int32_t>((windowWidth - width) / 2), static_cast<int32_t>((windowHeight - height) / 2),
            static_cast<int32_t>(width), static_cast<int32_t>(height)};
}

void CPresentScaler::Prepare(const CSurface& source, int32_t windowWidth, int32_t windowHeight) {
    if (source.Width() == m_sourceWidth && source.Height() == m_sourceHeight && windowWidth == m_windowWidth &&
        windowHeight == m_windowHeight)
        return;
    m_sourceWidth = source.Width();
    m_sourceHeight = source.Height();
    m_windowWidth = windowWidth;
    m_windowHeight = windowHeight;
    m_area = Letterbox(m_sourceWidth, m_sourceHeight, windowWidth, windowHeight);
    m_columns.resize(static_cast<size_t>(m_area.width));
    for (int32_t x = 0; x < m_area.width; ++x)
        m_columns[x] = static_cast<int32_t>(int64_t{x} * m_sourceWidth / m_area.width);
    m_rows.resize(static_cast<size_t>(m_area.height));
    for (int32_t y = 0; y < m_area.height; ++y)
        m_rows[y] = static_cast<int32_t>(int64_t{y} * m_sourceHeight / m_area.height);
}

namespace {

// Fills the bars around the picture with black; `Pixel` is the window's pixel type.
template <typename Pixel>
void ClearBars(Pixel* window, int32_t windowWidth, int32_t windowHeight, int32_t pitch,
               const CPresentScaler::Area& a, Pixel black) {
    for (int32_t y = 0; y < windowHeight; ++y) {
        Pixel* row = window + static_cast<size_t>(y) * pitch;
        if (y < a.y || y >= a.y + a.height) {
            std::fill(row, row + windowWidth, black);
        } else {
            std::fill(row, row + a.x, black);
            std::fill(row + a.x + a.width, row + windowWidth, black);
        }
    }
}

void WidenRow(const uint16_t* __restrict in, uint32_t* __restrict out, int32_t count) {
    for (int32_t x = 0; x < count; ++x) out[x] = CPresentScaler::Widen(in[x]);
}

void WidenRowScaled(const uint16_t* __restrict in, const int32_t* __restrict columns, uint32_t* __restrict out,
                    int32_t count) {
    for (int32_t x = 0; x < count; ++x) out[x] = CPresentScaler::Widen(in[columns[x]]);
}

}  // namespace

void CPresentScaler::ToXrgb8888(const CSurface& source, uint32_t* window, int32_t windowWidth,
                                int32_t windowHeight, int32_t pitch) {
    if (source.Lost()) return;
    Prepare(source, windowWidth, windowHeight);
    ClearBars<uint32_t>(window, windowWidth, windowHeight, pitch, m_area, 0xFF000000u);
    const Area a = m_area;
    const bool unscaled = a.width == m_sourceWidth;
    for (int32_t y = 0; y < a.height; ++y) {
        const uint16_t* in = source.Row(m_rows[y]);
        uint32_t* out = window + static_cast<size_t>(a.y + y) * pitch + a.x;
        if (unscaled) {
            WidenRow(in, out, a.width);
        } else {
            WidenRowScaled(in, m_columns.data(), out, a.width);
        }
    }
}

void CPresentScaler::ToRgb565(const CSurface& source, uint16_t* window, int32_t windowWidth, int32_t windowHeight,
                              int32_t pitch) {
    if (source.Lost()) return;
    Prepare(source, windowWidth, windowHeight);
    ClearBars<uint16_t>(window, windowWidth, windowHeight, pitch, m_area, 0);
    for (int32_t y = 0; y < m_area.height; ++y) {
        const uint16_t* in = source.Row(m_rows[y]);
        uint16_t* out = window + static_cast<size_t>(m_area.y + y) * pitch + m_area.x;
        if (m_area.width == m_sourceWidth) {
            std::memcpy(out, in, static_cast<size_t>(m_area.width) * sizeof(uint16_t));
        } else {
            for (int32_t x = 0; x < m_area.width; ++x) out[x] = in[m_columns[x]];
        }
    }
}

}  // namespace ddi
