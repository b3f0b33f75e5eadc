// A 16-bit (RGB565) picture in memory with its colour key, placement and lost state, and a stamp that
// names its present pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace ddi {

class CSurface {
public:
    CSurface(int32_t width, int32_t height, bool videoMemory);
    // A surface whose pixels are made only when first needed: `fill` writes every one of them (top
    // row first), once, at the first pixel access; until then they take no memory. Losing the
    // surface before that drops them unmade.
    CSurface(int32_t width, int32_t height, bool videoMemory, std::function<void(uint16_t*)> fill);

    int32_t Width() const { return m_width; }
    int32_t Height() const { return m_height; }
    int32_t Pitch() const { return m_width; }  // in pixels
    bool InVideoMemory() const { return m_videoMemory; }
    // Bytes this surface draws from the video-memory budget (0 in system memory).
    uint32_t VideoBytes() const;

    // The writable accesses count as a change of the pixels (see Stamp).
    uint16_t* Pixels() {
        Make();
        m_changed = true;
        return m_pixels.data();
    }
    const uint16_t* Pixels() const {
        Make();
        return m_pixels.data();
    }
    uint16_t* Row(int32_t y) { return Pixels() + static_cast<size_t>(y) * m_width; }
    const uint16_t* Row(int32_t y) const { return Pixels() + static_cast<size_t>(y) * m_width; }

    // A number no other surface's pixels, nor this one's before or after a change, ever have: equal
    // stamps mean the same pixels. A writable access, losing and restoring change it (the key does not).
    uint64_t Stamp() const;

    // Per row (height entries), the columns from the first pixel that is not the key colour to past
    // the last one (equal for a row of nothing but the key), and whether the key colour is missing
    // in between (solid), for the present pixels and key. Found at the second call for the same
    // pixels and key; the first (and any call on a lost surface) gives nullptr, since a picture
    // drawn once after each change (a text redrawn every frame) is not worth the search.
    struct Extent {
        int16_t first, last;
        bool solid;
    };
    const Extent* KeyExtents() const;

    bool Keyed() const { return m_keyed; }
    uint16_t Key() const { return m_key; }
    void SetKey(uint16_t colour) {
        m_keyed = true;
        m_key = colour;
    }
    void RemoveKey() { m_keyed = false; }

    // A lost surface keeps its size, key and placement but no pixels until Restore.
    bool Lost() const { return m_lost; }
    void MarkLost();
    // Re-creates the pixels, cleared to 0.
    void Restore();

private:
    void Make() const {
        if (m_fill) MakeNow();
    }
    void MakeNow() const;

    int32_t m_width;
    int32_t m_height;
    bool m_videoMemory;
    bool m_keyed = false;
    uint16_t m_key = 0;
    bool m_lost = false;
    mutable bool m_changed = true;  // a new stamp is due
    mutable uint64_t m_stamp = 0;
    mutable std::vector<Extent> m_extents;
    mutable uint64_t m_extentsStamp = 0;  // 0: none found yet
    mutable uint16_t m_extentsKey = 0;
    mutable uint64_t m_askedStamp = 0;  // the pixels and key of the last call that found none
    mutable uint16_t m_askedKey = 0;
    mutable std::vector<uint16_t> m_pixels;
    mutable std::function<void(uint16_t*)> m_fill;  // set while the pixels are still to be made
};

}  // namespace ddi
