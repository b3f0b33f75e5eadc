#include "ddi/core/surface.h"

namespace ddi {

CSurface::CSurface(int32_t width, int32_t height, bool videoMemory)
    : m_width(width), m_height(height), m_videoMemory(videoMemory),
      m_pixels(static_cast<size_t>(width) * static_cast<size_t>(height), 0) {}

uint32_t CSurface::VideoBytes() const {
    return m_videoMemory ? static_cast<uint32_t>(m_width) * static_cast<uint32_t>(m_height) * 2u : 0u;
}

void CSurface::MarkLost() {
    m_lost = true;
    std::vector<uint16_t>().swap(m_pixels);
}

void CSurface::Restore() {
    if (!m_lost) return;
    m_pixels.assign(static_cast<size_t>(m_width) * static_cast<size_t>(m_height), 0);
    m_lost = false;
}

}  // namespace ddi
