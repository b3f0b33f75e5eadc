#include "ddi/core/blitter.h"

#include <algorithm>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ddi {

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

#if defined(__SSE2__)
// Eight pixels: a group all of the key colour leaves the destination alone, a group without it
// is stored as it is, only mixed groups read the destination.
inline void StoreKeyed8(uint16_t* d, __m128i sv, __m128i key) {
    const __m128i m = _mm_cmpeq_epi16(sv, key);
    const int mask = _mm_movemask_epi8(m);
    if (mask == 0xFFFF) return;
    if (mask != 0) {
        const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d));
        sv = _mm_or_si128(_mm_and_si128(m, dv), _mm_andnot_si128(m, sv));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), sv);
}

inline void CopyKeyed8(uint16_t* d, const uint16_t* s, __m128i key) {
    StoreKeyed8(d, _mm_loadu_si128(reinterpret_cast<const __m128i*>(s)), key);
}

inline __m128i Gather8(const uint16_t* srow, const int32_t* cols) {
    return _mm_setr_epi16(static_cast<short>(srow[cols[0]]), static_cast<short>(srow[cols[1]]),
                          static_cast<short>(srow[cols[2]]), static_cast<short>(srow[cols[3]]),
                          static_cast<short>(srow[cols[4]]), static_cast<short>(srow[cols[5]]),
                          static_cast<short>(srow[cols[6]]), static_cast<short>(srow[cols[7]]));
}
#endif

// d and s do not overlap.
void CopyKeyedRow(uint16_t* __restrict d, const uint16_t* __restrict s, int32_t n, uint16_t key) {
#if defined(__SSE2__)
    if (n >= 8) {
        const __m128i k = _mm_set1_epi16(static_cast<short>(key));
        int32_t i = 0;
        for (; i + 8 <= n; i += 8) CopyKeyed8(d + i, s + i, k);
        // The last eight again, overlapping: a keyed copy over its own result changes nothing.
        if (i < n) CopyKeyed8(d + n - 8, s + n - 8, k);
        return;
    }
#endif
    for (int32_t i = 0; i < n; ++i) {
        const uint16_t p = s[i];
        d[i] = p == key ? d[i] : p;
    }
}

// Samples gathered through the column table, blended over the destination.
void StretchKeyedRow(uint16_t* __restrict d, const uint16_t* __restrict srow, const int32_t* __restrict cols, int32_t n,
                     uint16_t key) {
#if defined(__SSE2__)
    if (n >= 8) {
        const __m128i k = _mm_set1_epi16(static_cast<short>(key));
        int32_t i = 0;
        for (; i + 8 <= n; i += 8) StoreKeyed8(d + i, Gather8(srow, cols + i), k);
        if (i < n) StoreKeyed8(d + n - 8, Gather8(srow, cols + n - 8), k);
        return;
    }
#endif
    for (int32_t i = 0; i < n; ++i) {
        const uint16_t p = srow[cols[i]];
        d[i] = p == key ? d[i] : p;
    }
}

// Walks (2i + 1) * sourceLength / (2 * destLength) for i = first, first + 1, ... with one division
// at the start: the quotient steps by a whole part and the remainder carries.
class CSampleStep {
public:
    CSampleStep(int64_t first, int64_t sourceLength, int64_t destLength) : m_den(2 * destLength) {
        const int64_t numerator = (2 * first + 1) * sourceLength;
        m_q = numerator / m_den;
        m_r = numerator % m_den;
        m_dq = (2 * sourceLength) / m_den;
        m_dr = (2 * sourceLength) % m_den;
    }
    int64_t Value() const { return m_q; }
    void Next() {
        m_q += m_dq;
        m_r += m_dr;
        if (m_r >= m_den) {
            m_r -= m_den;
            ++m_q;
        }
    }

private:
    int64_t m_den, m_q, m_r, m_dq, m_dr;
};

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
    if (dx < 0) {
        s.left -= dx;
        dx = 0;
    }
    if (dy < 0) {
        s.top -= dy;
        dy = 0;
    }
    const int64_t w = std::min<int64_t>(s.right - s.left, destination.Width() - dx);
    const int64_t h = std::min<int64_t>(s.bottom - s.top, destination.Height() - dy);
    if (w <= 0 || h <= 0) return;
    const int32_t n = static_cast<int32_t>(w);
    const size_t dPitch = static_cast<size_t>(destination.Pitch()), sPitch = static_cast<size_t>(source.Pitch());
    uint16_t* d = destination.Pixels() + static_cast<size_t>(dy) * dPitch + static_cast<size_t>(dx);
    const uint16_t* src = source.Pixels() + static_cast<size_t>(s.top) * sPitch + static_cast<size_t>(s.left);
    if (source.Keyed()) {
        // Only the part of each row between its first and last pixel that is not the key colour,
        // copied plainly where the key is missing in between.
        const uint16_t key = source.Key();
        const CSurface::Extent* extent = source.KeyExtents();
        if (!extent) {
            for (int64_t r = 0; r < h; ++r, d += dPitch, src += sPitch) CopyKeyedRow(d, src, n, key);
            return;
        }
        extent += s.top;
        for (int64_t r = 0; r < h; ++r, d += dPitch, src += sPitch, ++extent) {
            const int64_t first = std::max<int64_t>(extent->first - s.left, 0);
            const int64_t last = std::min<int64_t>(extent->last - s.left, n);
            if (first >= last) continue;
            if (extent->solid) {
                std::memcpy(d + first, src + first, static_cast<size_t>(last - first) * sizeof(uint16_t));
            } else {
                CopyKeyedRow(d + first, src + first, static_cast<int32_t>(last - first), key);
            }
        }
    } else {
        for (int64_t r = 0; r < h; ++r, d += dPitch, src += sPitch) {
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
    const int64_t dw = int64_t{destRect.right} - destRect.left, dh = int64_t{destRect.bottom} - destRect.top;
    if (s.right <= s.left || s.bottom <= s.top || dw <= 0 || dh <= 0) return;
    // Nothing of it on the destination.
    if (destRect.left >= destination.Width() || destRect.top >= destination.Height() || destRect.right <= 0 ||
        destRect.bottom <= 0) {
        return;
    }
    const Area part{static_cast<int32_t>(s.left), static_cast<int32_t>(s.top), static_cast<int32_t>(s.right),
                    static_cast<int32_t>(s.bottom)};
    if (source.Keyed() && dw <= std::numeric_limits<int32_t>::max() && dh <= std::numeric_limits<int32_t>::max()) {
        const CScaledCopyCache::Key key{
            source.Stamp(),          part.left, part.top, part.right, part.bottom, static_cast<int32_t>(dw),
            static_cast<int32_t>(dh)};
        CSurface* copy = m_cache.Find(key);
        if (!copy) {
            copy = m_cache.Make(key, source);
            if (copy) Stretch(*copy, RECT{0, 0, key.width, key.height}, source, part, false);
        }
        if (copy) {
            // The copy holds the samples of the whole destRect: its keyed blit clips like the stretch.
            copy->SetKey(source.Key());
            Blit(destination, destRect.left, destRect.top, *copy, nullptr);
            return;
        }
    }
    Stretch(destination, destRect, source, part, source.Keyed());
}

void CBlitter::Stretch(CSurface& destination, const RECT& destRect, const CSurface& source, const Area& part,
                       bool keyed) {
    const int64_t sw = part.right - part.left, sh = part.bottom - part.top;
    const int64_t dw = int64_t{destRect.right} - destRect.left, dh = int64_t{destRect.bottom} - destRect.top;
    // Visible destination columns and rows.
    const int64_t c0 = std::max<int64_t>(0, -int64_t{destRect.left});
    const int64_t c1 = std::min<int64_t>(dw, destination.Width() - int64_t{destRect.left});
    const int64_t r0 = std::max<int64_t>(0, -int64_t{destRect.top});
    const int64_t r1 = std::min<int64_t>(dh, destination.Height() - int64_t{destRect.top});
    if (c0 >= c1 || r0 >= r1) return;
    const int32_t n = static_cast<int32_t>(c1 - c0);
    if (m_columns.size() < static_cast<size_t>(n)) m_columns.resize(static_cast<size_t>(n));
    int32_t* __restrict cols = m_columns.data();
    CSampleStep column(c0, sw, dw);
    for (int32_t i = 0; i < n; ++i, column.Next()) cols[i] = static_cast<int32_t>(part.left + column.Value());

    const uint16_t key = source.Key();
    const size_t dPitch = static_cast<size_t>(destination.Pitch()), sPitch = static_cast<size_t>(source.Pitch());
    uint16_t* d = destination.Pixels() + static_cast<size_t>(destRect.top + r0) * dPitch +
                  static_cast<size_t>(destRect.left + c0);
    const uint16_t* const sBase = source.Pixels();
    const uint16_t* lastRow = nullptr;  // unkeyed: the destination row that has the last source row
    int64_t lastSy = -1;
    CSampleStep row(r0, sh, dh);
    for (int64_t r = r0; r < r1; ++r, row.Next(), d += dPitch) {
        const int64_t sy = part.top + row.Value();
        const uint16_t* __restrict srow = sBase + static_cast<size_t>(sy) * sPitch;
        if (keyed) {
            StretchKeyedRow(d, srow, cols, n, key);
        } else if (sy == lastSy) {
            std::memcpy(d, lastRow, static_cast<size_t>(n) * sizeof(uint16_t));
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
    const size_t pitch = static_cast<size_t>(destination.Pitch());
    uint16_t* d = destination.Pixels() + static_cast<size_t>(t) * pitch;
    // A colour of two equal bytes (black above all) is a byte fill, which the C library does fastest.
    const bool bytes = (colour & 0xFF) == (colour >> 8);
    auto fill = [&](uint16_t* at, size_t count) {
        if (bytes) {
            std::memset(at, colour & 0xFF, count * sizeof(uint16_t));
        } else {
            std::fill_n(at, count, colour);
        }
    };
    if (l == 0 && r == destination.Width()) {
        // Whole rows lie one after another.
        fill(d, static_cast<size_t>(b - t) * pitch);
        return;
    }
    for (int64_t y = t; y < b; ++y, d += pitch) fill(d + l, static_cast<size_t>(r - l));
}

}  // namespace ddi
