/*
 * Keeps a full copy of the last picture reported as changed and compares the next one with it,
 * first by size and then by content.
 */
#include "ddi/core/change_watch.h"

#include <cstring>

namespace ddi {

bool CChangeWatch::Changed(const CSurface& picture) {
    if (picture.Lost()) {
        Forget();
        return true;
    }
    const size_t count = static_cast<size_t>(picture.Width()) * picture.Height();
    // Sizes are compared first, so memcmp runs only when m_shown holds count pixels.
    if (picture.Width() == m_width && picture.Height() == m_height &&
        std::memcmp(m_shown.data(), picture.Pixels(), count * sizeof(uint16_t)) == 0)
        return false;
    m_width = picture.Width();
    m_height = picture.Height();
    m_shown.assign(picture.Pixels(), picture.Pixels() + count);
    return true;
}

void CChangeWatch::Forget() {
    m_width = m_height = -1;
    m_shown.clear();
}

}  // namespace ddi
