/*
 * Manages the life of a surface's pixels: made at once or on first access, dropped when lost,
 * cleared when restored. Changes only raise a flag; the next Stamp call draws a fresh number,
 * which KeyExtents uses to tell whether its stored rows still fit.
 */
#include "ddi/core/surface.h"

#include <new>

#include <algorithm>
#include <atomic>

namespace ddi {

namespace {
// Shared by all surfaces; the first number given out is 1, so 0 can mean "none yet" in the
// surface's stamp fields.
std::atomic<uint64_t> g_lastStamp{0};
}  // namespace

CSurface::CSurface(int32_t width, int32_t height, bool videoMemory)
    : m_width(width),
      m_height(height),
      m_videoMemory(videoMemory),
      m_pixels(static_cast<size_t>(width) * static_cast<size_t>(height), 0) {}

CSurface::CSurface(int32_t width, int32_t height, bool videoMemory, std::function<void(uint16_t*)> fill)
    : m_width(width), m_height(height), m_videoMemory(videoMemory), m_fill(std::move(fill)) {}

void CSurface::MakeNow() const {
    m_pixels.resize(static_cast<size_t>(m_width) * static_cast<size_t>(m_height));
    // Taken out of the member first, so Make no longer sees a pending fill, and whatever it
    // captured is freed on return.
    const std::function<void(uint16_t*)> fill = std::move(m_fill);
    m_fill = nullptr;
    fill(m_pixels.data());
}

uint32_t CSurface::VideoBytes() const {
    return m_videoMemory ? static_cast<uint32_t>(m_width) * static_cast<uint32_t>(m_height) * 2u : 0u;
}

uint64_t CSurface::Stamp() const {
    if (m_changed) {
        m_stamp = g_lastStamp.fetch_add(1, std::memory_order_relaxed) + 1;
        m_changed = false;
    }
    return m_stamp;
}

const CSurface::Extent* CSurface::KeyExtents() const {
    if (m_lost) return nullptr;
    const uint64_t stamp = Stamp();
    if (m_extentsStamp == stamp && m_extentsKey == m_key) return m_extents.data();
    if (m_askedStamp != stamp || m_askedKey != m_key) {
        m_askedStamp = stamp;
        m_askedKey = m_key;
        return nullptr;
    }
    // A cache: when memory is short the blit goes on without it.
    try {
        m_extents.resize(static_cast<size_t>(m_height));
    } catch (const std::bad_alloc&) {
        m_extents.clear();
        return nullptr;
    }
    for (size_t y = 0; y < m_extents.size(); ++y) {
        const uint16_t* row = Row(static_cast<int32_t>(y));
        // With key K, the row K K 5 K 7 K gives first 2, last 5 and not solid. A row of only K
        // gives first and last both equal to the width.
        int32_t first = 0, last = m_width;
        while (first < last && row[first] == m_key) ++first;
        while (last > first && row[last - 1] == m_key) --last;
        const bool solid = std::find(row + first, row + last, m_key) == row + last;
        m_extents[y] = Extent{static_cast<int16_t>(first), static_cast<int16_t>(last), solid};
    }
    m_extentsStamp = stamp;
    m_extentsKey = m_key;
    return m_extents.data();
}

void CSurface::MarkLost() {
    m_lost = true;
    m_changed = true;
    m_fill = nullptr;
    // Swapping with an empty vector releases the memory, which clear() would keep.
    std::vector<uint16_t>().swap(m_pixels);
}

void CSurface::Restore() {
    if (!m_lost) return;
    m_pixels.assign(static_cast<size_t>(m_width) * static_cast<size_t>(m_height), 0);
    m_lost = false;
    m_changed = true;
}

}  // namespace ddi
