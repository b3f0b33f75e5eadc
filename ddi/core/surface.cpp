#include "ddi/core/surface.h"

#include <atomic>

namespace ddi {

namespace {
std::atomic<uint64_t> g_lastStamp{0};
}  // namespace

CSurface::CSurface(int32_t width, int32_t height, bool videoMemory)
    : m_width(width), m_height(height), m_videoMemory(videoMemory),
      m_pixels(static_cast<size_t>(width) * static_cast<size_t>(height), 0) {}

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

void CSurface::MarkLost() {
    m_lost = true;
    m_changed = true;
    std::vector<uint16_t>().swap(m_pixels);
}

void CSurface::Restore() {
    if (!m_lost) return;
    m_pixels.assign(static_cast<size_t>(m_width) * static_cast<size_t>(m_height), 0);
    m_lost = false;
    m_changed = true;
}

}  // namespace ddi
