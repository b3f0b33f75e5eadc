#include "ddi/core/blitter.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ddi {

std::vector<int32_t> CBlitter::s_columns;

namespace {

struct Span {
    int64_t left, top, right, bottom;
};

Span SourceSpan(const CSurface& source, const RECT* rect) {
    Span s{0, 0, source.Width(), source.Height()};
    if (rect) {
        s.left = std::max<int64_t>(rect->left, 0);
        s.top = std::max<int64_t>(rect->top, 0);
        s.right = std::min<int64_t>(rect->right, source.Width());
        s.bottom = std::min<int64_t>(rect->bottom, source.Height());
    }
    return s;
}

void CopyKeyedRow(uint16_t* __restrict d, const uint16_t* __restrict s, int32_t n, uint16_t key) {
    int32_t i = 0;
#if defined(__SSE2__)
    const __m128i k = _mm_set1_epi16(static_cast<short>(key));
    for (; i + 8 <= n; i += 8) {
        const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
        const __m128i m = _mm_cmpeq_epi16(sv, k);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_or_si128(_mm_and_si128(m, dv), _mm_andnot_si128(m, sv)));
    }
#endif
    for (; i < n; ++i) {
        const uint16_t p = s[i];
        d[i] = p == key ? d[i] : p;
    }
}

}  // namespace

void CBlitter::Blit(CSurface& destination, int32_t x, int32_t y, const CSurface& source, const RECT* sourceRect) {
    if (&destination == &source) {
        // Overlapping copy within one surface: go through a copy of the source.
        CSurface copy = source;
        Blit(destination, x, y, copy, sourceRect);
        return;
    }
    Span s = SourceSpan(source, sourceRect);
    int64_t dx = x, dy = y;
    // A source rectangle reaching left of or above the source moves the picture's start with it.
    if (sourceRect) {
        dx += s.left - sourceRect->left;
        dy += s.top - sourceRect->top;
    }
    if (dx < 0) { s.left -= dx; dx = 0; }
    if (dy < 0) { s.top -= dy; dy = 0; }
    const int64_t w = std::min<int64_t>(s.right - s.left, destination.Width() - dx);
    const int64_t h = std::min<int64_t>(s.bottom - s.top, destination.Height() - dy);
    if (w <= 0 || h <= 0) return;
    const int32_t n = static_cast<int32_t>(w);
    for (int64_t r = 0; r < h; ++r) {
        uint16_t* d = destination.Row(static_cast<int32_t>(dy + r)) + dx;
        const uint16_t* src = source.Row(static_cast<int32_t>(s.top + r)) + s.left;
        if (source.Keyed()) {
            CopyKeyedRow(d, src, n, source.Key());
        } else {
            std::memcpy(d, src, static_cast<size_t>(n) * sizeof(uint16_t));
        }
    }
}

void CBlitter::StretchBlit(CSurface& destination, const RECT& destRect, const CSurface& source,
                           const RECT* sourceRect) {
    if (&destination == &source) {
        CSurface copy = source;
        StretchBlit(destination, destRect, copy, sourceRect);
        return;
    }
    const Span s = SourceSpan(source, sourceRect);
    const int64_t sw = s.right - s.left, sh = s.bottom - s.top;
    const int64_t dw = int64_t{destRect.right} - destRect.left, dh = int64_t{destRect.bottom} - destRect.top;
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return;
    // Visible destination columns and rows.
    const int64_t c0 = std::max<int64_t>(0, -int64_t{destRect.left});
    const int64_t c1 = std::min<int64_t>(dw, destination.Width() - int64_t{destRect.left});
    const int64_t r0 = std::max<int64_t>(0, -int64_t{destRect.top});
    const int64_t r1 = std::min<int64_t>(dh, destination.Height() - int64_t{destRect.top});
    if (c0 >= c1 || r0 >= r1) return;
    const int32_t n = static_cast<int32_t>(c1 - c0);
    if (s_columns.size() < static_cast<size_t>(n)) s_columns.resize(static_cast<size_t>(n));
    int32_t* __restrict cols = s_columns.data();
    for (int32_t i = 0; i < n; ++i) {
        cols[i] = static_cast<int32_t>(s.left + ((2 * (c0 + i) + 1) * sw) / (2 * dw));
    }
    const bool keyed = source.Keyed();
    const uint16_t key = source.Key();
    const int64_t x0 = destRect.left + c0;
    int64_t lastSy = -1;
    const uint16_t* lastRow = nullptr;
    for (int64_t r = r0; r < r1; ++r) {
        const int64_t sy = s.top + ((2 * r + 1) * sh) / (2 * dh);
        uint16_t* __restrict d = destination.Row(static_cast<int32_t>(destRect.top + r)) + x0;
        if (!keyed && sy == lastSy) {
            // Same source row as the previous destination row: copy that row.
            std::memcpy(d, lastRow, static_cast<size_t>(n) * sizeof(uint16_t));
            continue;
        }
        const uint16_t* __restrict srow = source.Row(static_cast<int32_t>(sy));
        if (keyed) {
            int32_t i = 0;
#if defined(__SSE2__)
            // Gather eight samples, then blend them over the destination in one step.
            const __m128i k = _mm_set1_epi16(static_cast<short>(key));
            for (; i + 8 <= n; i += 8) {
                const __m128i sv = _mm_setr_epi16(
                    static_cast<short>(srow[cols[i]]), static_cast<short>(srow[cols[i + 1]]),
                    static_cast<short>(srow[cols[i + 2]]), static_cast<short>(srow[cols[i + 3]]),
                    static_cast<short>(srow[cols[i + 4]]), static_cast<short>(srow[cols[i + 5]]),
                    static_cast<short>(srow[cols[i + 6]]), static_cast<short>(srow[cols[i + 7]]));
                const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
                const __m128i m = _mm_cmpeq_epi16(sv, k);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i),
                                 _mm_or_si128(_mm_and_si128(m, dv), _mm_andnot_si128(m, sv)));
            }
#endif
            for (; i < n; ++i) {
                const uint16_t p = srow[cols[i]];
                d[i] = p == key ? d[i] : p;
            }
        } else {
            for (int32_t i = 0; i < n; ++i) d[i] = srow[cols[i]];
            lastSy = sy;
            lastRow = d;
        }
    }
}

void CBlitter::Fill(CSurface& destination, uint16_t colour, const RECT* rect) {
    int64_t l = 0, t = 0, r = destination.Width(), b = destination.Height();
    if (rect) {
        l = std::max<int64_t>(l, rect->left);
        t = std::max<int64_t>(t, rect->top);
        r = std::min<int64_t>(r, rect->right);
        b = std::min<int64_t>(b, rect->bottom);
    }
    if (l >= r || t >= b) return;
    for (int64_t y = t; y < b; ++y) {
        uint16_t* d = destination.Row(static_cast<int32_t>(y));
        std::fill(d + l, d + r, colour);
    }
}

}  // namespace ddi
