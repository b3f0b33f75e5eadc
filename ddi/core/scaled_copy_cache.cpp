/*
 * Keeps scaled pictures in a list ordered by last use, with a hash map from each key to its place
 * in the list, so that finding, promoting and evicting need no search. A caller asks Find first
 * and, after a miss, Make, which counts the sight and may hand out a blank picture to fill. Keys
 * without a copy take a place in the list too: they count towards kMaxEntries but add nothing to
 * m_bytes.
 */
#include "ddi/core/scaled_copy_cache.h"

#include <new>

namespace ddi {

size_t CScaledCopyCache::KeyHash::operator()(const Key& k) const {
    uint64_t h = k.stamp * 0x9E3779B97F4A7C15ull;
    for (const int32_t v : {k.left, k.top, k.right, k.bottom, k.width, k.height}) {
        h = (h ^ static_cast<uint32_t>(v)) * 0x100000001B3ull;
    }
    return static_cast<size_t>(h ^ (h >> 29));
}

CSurface* CScaledCopyCache::Find(const Key& key) {
    const auto found = m_index.find(key);
    if (found == m_index.end() || !found->second->copy) {
        ++m_counters.misses;
        return nullptr;
    }
    ++m_counters.hits;
    ++m_recentHits;
    // Splicing relinks the node without moving it, so the iterators held in m_index stay valid.
    m_lru.splice(m_lru.begin(), m_lru, found->second);
    return found->second->copy.get();
}

CSurface* CScaledCopyCache::Make(const Key& key, const CSurface& owner) {
    const size_t bytes = static_cast<size_t>(key.width) * static_cast<size_t>(key.height) * sizeof(uint16_t);
    // A copy taking more than a quarter of the room would push out too much.
    if (key.width <= 0 || key.height <= 0 || bytes > m_capacity / 4) return nullptr;
    const auto found = m_index.find(key);
    if (found == m_index.end()) {
        // Leaves room for the entry about to be added, so the list never passes kMaxEntries.
        EvictUntil(m_capacity, kMaxEntries - 1);
        // A cache gives way when memory is short: the stretch is drawn without it.
        try {
            m_lru.push_front(Entry{key, &owner, 1, nullptr});
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
        try {
            m_index.emplace(key, m_lru.begin());
        } catch (const std::bad_alloc&) {
            m_lru.pop_front();
        }
        return nullptr;
    }
    m_lru.splice(m_lru.begin(), m_lru, found->second);
    Entry& entry = *found->second;
    if (entry.copy) return entry.copy.get();
    // With kSightsForCopy at 3, the new entry holds 1, the second sight makes it 2 and returns,
    // and the third makes it 3 and goes on. It then stays at 3, so a key refused below is
    // considered again at its next sight.
    if (entry.sights < kSightsForCopy && ++entry.sights < kSightsForCopy) return nullptr;
    const bool paying = m_recentMade < kTrialCopies || m_recentHits >= kHitsPerCopy * m_recentMade;
    if (!paying && ++m_declined % kProbeEvery != 0) return nullptr;
    // At 64 recent copies both counts are halved, which keeps their ratio but lets newer results
    // weigh more.
    if (++m_recentMade >= 4 * kTrialCopies) {
        m_recentMade /= 2;
        m_recentHits /= 2;
    }
    // The entry was moved to the front above, so this eviction cannot drop it and the reference
    // stays good.
    EvictUntil(m_capacity - bytes, kMaxEntries);
    try {
        entry.copy = std::make_unique<CSurface>(key.width, key.height, false);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    m_bytes += bytes;
    ++m_counters.made;
    return entry.copy.get();
}

void CScaledCopyCache::Forget(const CSurface& owner) {
    for (auto it = m_lru.begin(); it != m_lru.end();) {
        const auto next = std::next(it);
        if (it->owner == &owner) Drop(it);
        it = next;
    }
}

void CScaledCopyCache::Clear() {
    m_index.clear();
    m_lru.clear();
    m_bytes = 0;
}

void CScaledCopyCache::Drop(List::iterator it) {
    if (it->copy) m_bytes -= static_cast<size_t>(it->copy->Width()) * it->copy->Height() * sizeof(uint16_t);
    // The key lives inside the list node, so the index entry has to go first.
    m_index.erase(it->key);
    m_lru.erase(it);
}

void CScaledCopyCache::EvictUntil(size_t bytes, size_t entries) {
    // From the least recently used end; the front entry (the one being served) is never dropped.
    while ((m_bytes > bytes || m_lru.size() > entries) && m_lru.size() > 1) {
        const auto last = std::prev(m_lru.end());
        if (last->copy) ++m_counters.evicted;
        Drop(last);
    }
}

}  // namespace ddi
