/*
 * Stretches an RGB565 picture into a 16- or 32-bit window, keeping its proportions and painting
 * the rest black. Draw is the common path: Prepare works out the picture's area and the lookup
 * tables, the bars are filled, then each window row is either scaled from its source row or copied
 * from the row above. The tables stay valid until a size or the integer setting changes, so
 * repeated frames cost only the pixel work. ScaleRow relies on those tables and must not run
 * before Prepare. Whole factors 1 and 2 have direct loops; other widths go through the column
 * tables.
 */
#include "ddi/core/present_scaler.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstring>

namespace ddi {

// Returns the centred picture area. For 640 x 480 in a 1920 x 1080 window, integer scaling takes
// min(3, 2) = 2 and gives 1280 x 960 at (320, 60); otherwise the height limits and the result is
// 1440 x 1080 at (240, 0). An empty source or window gives an empty area.
CPresentScaler::Area CPresentScaler::Letterbox(int32_t sourceWidth, int32_t sourceHeight, int32_t windowWidth,
                                               int32_t windowHeight, bool integerScale) {
    if (sourceWidth <= 0 || sourceHeight <= 0 || windowWidth <= 0 || windowHeight <= 0) return {0, 0, 0, 0};
    int64_t width = windowWidth, height = windowHeight;
    // Zero when the window is smaller than the source in either direction; integer scaling then
    // falls back to the fractional fit.
    const int32_t whole = std::min(windowWidth / sourceWidth, windowHeight / sourceHeight);
    if (integerScale && whole >= 1) {
        width = int64_t{sourceWidth} * whole;
        height = int64_t{sourceHeight} * whole;
    } else if (int64_t{windowWidth} * sourceHeight <= int64_t{windowHeight} * sourceWidth) {
        // The window is relatively narrower than the source, so its full width is used and the
        // bars go above and below.
        height = int64_t{windowWidth} * sourceHeight / sourceWidth;
    } else {
        width = int64_t{windowHeight} * sourceWidth / sourceHeight;
    }
    return {static_cast<int32_t>((windowWidth - width) / 2), static_cast<int32_t>((windowHeight - height) / 2),
            static_cast<int32_t>(width), static_cast<int32_t>(height)};
}

// Takes effect at the next Prepare, which compares it with the setting the tables were built for.
void CPresentScaler::SetIntegerScale(bool integerScale) { m_integerScale = integerScale; }

void CPresentScaler::Prepare(const CSurface& source, int32_t windowWidth, int32_t windowHeight) {
    if (source.Width() == m_sourceWidth && source.Height() == m_sourceHeight && windowWidth == m_windowWidth &&
        windowHeight == m_windowHeight && m_integerScale == m_preparedInteger)
        return;
    m_sourceWidth = source.Width();
    m_sourceHeight = source.Height();
    m_windowWidth = windowWidth;
    m_windowHeight = windowHeight;
    m_preparedInteger = m_integerScale;
    m_area = Letterbox(m_sourceWidth, m_sourceHeight, windowWidth, windowHeight, m_integerScale);
    // Concerns the width only, since rows are repeated through m_rows. It is 0 when the area's
    // width is no whole multiple of the source's.
    m_factor = m_sourceWidth > 0 && m_area.width % m_sourceWidth == 0 ? m_area.width / m_sourceWidth : 0;
    m_columns.resize(static_cast<size_t>(m_area.width));
    // Rounds down, so the last column stays inside the source. With 640 columns shown on 1440,
    // window columns 0 to 4 read source columns 0, 0, 0, 1, 1.
    for (int32_t x = 0; x < m_area.width; ++x)
        m_columns[x] = static_cast<int32_t>(int64_t{x} * m_sourceWidth / m_area.width);
    m_rows.resize(static_cast<size_t>(m_area.height));
    for (int32_t y = 0; y < m_area.height; ++y)
        m_rows[y] = static_cast<int32_t>(int64_t{y} * m_sourceHeight / m_area.height);
    m_line.resize(static_cast<size_t>(std::max(m_sourceWidth, 0)));
    // Runs of equal columns, for the spreading stores.
    m_spans.clear();
    // Cleared when a run exceeds four columns, because SpreadRow writes four pixels a run and
    // would leave a gap.
    m_spread = true;
    for (int32_t x = 0; x < m_area.width; ++x) {
        if (x == 0 || m_columns[x] != m_columns[x - 1]) m_spans.push_back({x, m_columns[x]});
        if (x + 1 - m_spans.back().start > 4) m_spread = false;
    }
}

namespace {

// Eight RGB565 pixels to eight 0xFFRRGGBB pixels, in two halves of four.
inline void Widen8(__m128i p, __m128i& low, __m128i& high) {
    const __m128i m03 = _mm_set1_epi16(0x03), m07 = _mm_set1_epi16(0x07);
    const __m128i mF8 = _mm_set1_epi16(0xF8), mFC = _mm_set1_epi16(0xFC);
    // Each channel's top bits are repeated in its low bits, so full intensity becomes 255 rather
    // than 248 or 252. A red of 16 out of 31 becomes 128 + 4 = 132.
    const __m128i r = _mm_or_si128(_mm_and_si128(_mm_srli_epi16(p, 8), mF8), _mm_srli_epi16(p, 13));
    const __m128i g = _mm_or_si128(_mm_and_si128(_mm_srli_epi16(p, 3), mFC), _mm_and_si128(_mm_srli_epi16(p, 9), m03));
    const __m128i b = _mm_or_si128(_mm_and_si128(_mm_slli_epi16(p, 3), mF8), _mm_and_si128(_mm_srli_epi16(p, 2), m07));
    const __m128i gb = _mm_or_si128(b, _mm_slli_epi16(g, 8));             // bytes B G
    const __m128i ar = _mm_or_si128(r, _mm_set1_epi16(int16_t(0xFF00)));  // bytes R FF
    low = _mm_unpacklo_epi16(gb, ar);
    high = _mm_unpackhi_epi16(gb, ar);
}

inline void Store(uint32_t* out, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(out), v); }
inline void Store(uint16_t* out, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(out), v); }
inline __m128i Load(const uint16_t* in) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(in)); }

// Each pixel twice.
void WidenRowDouble(const uint16_t* in, uint32_t* out, int32_t count) {
    int32_t x = 0;
    for (; x + 8 <= count; x += 8) {
        __m128i low, high;
        Widen8(Load(in + x), low, high);
        Store(out + 2 * x, _mm_unpacklo_epi32(low, low));
        Store(out + 2 * x + 4, _mm_unpackhi_epi32(low, low));
        Store(out + 2 * x + 8, _mm_unpacklo_epi32(high, high));
        Store(out + 2 * x + 12, _mm_unpackhi_epi32(high, high));
    }
    // The up to seven pixels that do not fill a vector are done singly, so nothing is read past
    // the row's end.
    for (; x < count; ++x) out[2 * x] = out[2 * x + 1] = CPresentScaler::Widen(in[x]);
}

void DoubleRow(const uint16_t* in, uint16_t* out, int32_t count) {
    int32_t x = 0;
    for (; x + 8 <= count; x += 8) {
        const __m128i p = Load(in + x);
        Store(out + 2 * x, _mm_unpacklo_epi16(p, p));
        Store(out + 2 * x + 8, _mm_unpackhi_epi16(p, p));
    }
    for (; x < count; ++x) out[2 * x] = out[2 * x + 1] = in[x];
}

// Any other width: each source pixel is written with one four-pixel store at the start of its run
// of window columns, the next store overwriting what the run did not need. Runs of at most four.
void SpreadRow(const uint32_t* line, const CPresentScaler::Span* spans, size_t count, uint32_t* out, int32_t width) {
    // Runs must be drawn left to right, as each store may spill into the columns of the following
    // ones.
    for (size_t i = 0; i < count; ++i) {
        const CPresentScaler::Span s = spans[i];
        if (s.start + 4 <= width) {
            Store(out + s.start, _mm_set1_epi32(static_cast<int32_t>(line[s.source])));
        } else {
            // A four-pixel store here would pass the right edge of the picture, so just the run
            // itself is filled.
            const int32_t end = i + 1 < count ? spans[i + 1].start : width;
            std::fill(out + s.start, out + end, line[s.source]);
        }
    }
}

template <typename Pixel>
void Fill(Pixel* from, Pixel* to, Pixel value) {
    std::fill(from, to, value);
}

}  // namespace

void CPresentScaler::WidenRow(const uint16_t* in, uint32_t* out, int32_t count) {
    int32_t x = 0;
    for (; x + 8 <= count; x += 8) {
        __m128i low, high;
        Widen8(Load(in + x), low, high);
        Store(out + x, low);
        Store(out + x + 4, high);
    }
    for (; x < count; ++x) out[x] = Widen(in[x]);
}

void CPresentScaler::ScaleRow(const uint16_t* in, uint32_t* out) {
    if (m_factor == 1) {
        WidenRow(in, out, m_area.width);
    } else if (m_factor == 2) {
        WidenRowDouble(in, out, m_sourceWidth);
    } else {
        // Widening into m_line first converts each source pixel once, however many window columns
        // show it.
        WidenRow(in, m_line.data(), m_sourceWidth);
        if (m_spread) {
            SpreadRow(m_line.data(), m_spans.data(), m_spans.size(), out, m_area.width);
        } else {
            const int32_t* columns = m_columns.data();
            for (int32_t x = 0; x < m_area.width; ++x) out[x] = m_line[columns[x]];
        }
    }
}

void CPresentScaler::ScaleRow(const uint16_t* in, uint16_t* out) {
    if (m_factor == 1) {
        std::memcpy(out, in, static_cast<size_t>(m_area.width) * sizeof(uint16_t));
    } else if (m_factor == 2) {
        DoubleRow(in, out, m_sourceWidth);
    } else {
        const int32_t* columns = m_columns.data();
        for (int32_t x = 0; x < m_area.width; ++x) out[x] = in[columns[x]];
    }
}

template <typename Pixel>
void CPresentScaler::Draw(const CSurface& source, Pixel* window, int32_t windowWidth, int32_t windowHeight,
                          int32_t pitch) {
    if (source.Lost()) return;
    Prepare(source, windowWidth, windowHeight);
    const Area a = m_area;
    // The 32-bit format needs its top byte set to match the 0xFF that widened pixels carry.
    const Pixel black = sizeof(Pixel) == 4 ? Pixel(0xFF000000u) : Pixel(0);
    // The pitch counts pixels, not bytes, because it is added to a typed pointer.
    auto row = [&](int32_t y) { return window + static_cast<size_t>(y) * pitch; };
    // Only the bars are painted here; the picture area is left for the loop below, so no pixel is
    // written twice by the two.
    for (int32_t y = 0; y < windowHeight; ++y) {
        if (y < a.y || y >= a.y + a.height) {
            Fill(row(y), row(y) + windowWidth, black);
        } else if (a.width < windowWidth) {
            Fill(row(y), row(y) + a.x, black);
            Fill(row(y) + a.x + a.width, row(y) + windowWidth, black);
        }
    }
    const size_t bytes = static_cast<size_t>(a.width) * sizeof(Pixel);
    for (int32_t y = 0; y < a.height; ++y) {
        Pixel* out = row(a.y + y) + a.x;
        // m_rows never decreases, so repeats of a source row are adjacent and the finished row
        // above can be copied instead of scaled again.
        if (y > 0 && m_rows[y] == m_rows[y - 1]) {
            std::memcpy(out, out - pitch, bytes);  // the row above shows the same source row
        } else {
            ScaleRow(source.Row(m_rows[y]), out);
        }
    }
}

void CPresentScaler::ToXrgb8888(const CSurface& source, uint32_t* window, int32_t windowWidth, int32_t windowHeight,
                                int32_t pitch) {
    Draw(source, window, windowWidth, windowHeight, pitch);
}

void CPresentScaler::ToRgb565(const CSurface& source, uint16_t* window, int32_t windowWidth, int32_t windowHeight,
                              int32_t pitch) {
    Draw(source, window, windowWidth, windowHeight, pitch);
}

}  // namespace ddi
