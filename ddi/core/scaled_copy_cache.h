// Scaled copies of pictures, so that a stretch of the same pixels to the same size that comes again
// is a plain copy of a picture made once. Bounded: the copies together hold at most `capacity` bytes,
// the least recently used going first, and at most kMaxEntries keys are remembered. The copy of a
// key is made at its kSightsForCopy-th sight; before that the key is only counted, so sizes that
// come once or twice (a growing blast in play) cost nothing but the look-up. Copies are made only
// while they pay: after the first kTrialCopies, while the recent copies have served at least
// kHitsPerCopy stretches each; else only every kProbeEvery-th one due, to notice when they pay again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <unordered_map>

#include "ddi/core/surface.h"

namespace ddi {

class CScaledCopyCache {
public:
    static constexpr size_t kDefaultCapacity = 2u * 1024u * 1024u;
    static constexpr size_t kMaxEntries = 4096;
    static constexpr int32_t kSightsForCopy = 3;
    static constexpr int64_t kTrialCopies = 16;
    static constexpr int64_t kHitsPerCopy = 4;
    static constexpr int32_t kProbeEvery = 8;

    // What is scaled: the source's pixels (its stamp) and part, to a width x height picture.
    struct Key {
        uint64_t stamp;
        int32_t left, top, right, bottom;
        int32_t width, height;
        bool operator==(const Key&) const = default;
    };

    struct Counters {
        int64_t hits = 0;     // stretches drawn from a kept copy
        int64_t misses = 0;   // stretches drawn without one (first sight, or the copy was dropped)
        int64_t made = 0;     // copies made
        int64_t evicted = 0;  // copies dropped to stay within the capacity
    };

    explicit CScaledCopyCache(size_t capacity = kDefaultCapacity) : m_capacity(capacity) {}

    // The kept copy for the key (now the most recently used), or nullptr, counted as a hit or a miss.
    CSurface* Find(const Key& key);
    // After a miss: counts a sight of the key and gives a new copy to fill for it, taken from `owner`
    // (see Forget), from the kSightsForCopy-th sight on while copies pay (see above); else nullptr,
    // also when the copy would take more than a quarter of the capacity. Evicts as needed.
    CSurface* Make(const Key& key, const CSurface& owner);
    // Drops every copy taken from that surface (it is released, lost or reloaded).
    void Forget(const CSurface& owner);
    void Clear();

    size_t Bytes() const { return m_bytes; }
    size_t Capacity() const { return m_capacity; }
    const Counters& Count() const { return m_counters; }

private:
    struct KeyHash {
        size_t operator()(const Key& k) const;
    };
    struct Entry {
        Key key;
        const CSurface* owner;  // only compared, never read
        int32_t sights;
        std::unique_ptr<CSurface> copy;  // nullptr until the key's kSightsForCopy-th sight
    };
    using List = std::list<Entry>;  // most recently used first

    void Drop(List::iterator it);
    void EvictUntil(size_t bytes, size_t entries);

    size_t m_capacity;
    size_t m_bytes = 0;
    List m_lru;
    std::unordered_map<Key, List::iterator, KeyHash> m_index;
    Counters m_counters;
    // Copies made and stretches served from copies lately (both halved now and then), and copies
    // due but not made since the recent ones stopped paying.
    int64_t m_recentMade = 0, m_recentHits = 0;
    int32_t m_declined = 0;
};

}  // namespace ddi
