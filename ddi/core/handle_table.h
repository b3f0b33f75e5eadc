// Generation-tagged handle table: a handle packs a slot index (low 16 bits, plus one) and the slot's
// generation (high 16 bits, never 0), so a released or stale handle never finds a newer object.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace ddi {

template <typename T>
class CHandleTable {
public:
    // Stores the object and returns its handle; 0 when the table is full.
    uint32_t Add(std::unique_ptr<T> object) {
        uint32_t index;
        if (!m_free.empty()) {
            index = m_free.back();
            m_free.pop_back();
        } else {
            if (m_slots.size() >= kMaxSlots) return 0;
            index = static_cast<uint32_t>(m_slots.size());
            m_slots.push_back({});
        }
        Slot& slot = m_slots[index];
        slot.object = std::move(object);
        ++m_live;
        return (static_cast<uint32_t>(slot.generation) << 16) | (index + 1);
    }

    // The object behind the handle, or nullptr for 0, a released or a stale handle.
    T* Get(uint32_t handle) const {
        const uint32_t index = (handle & 0xFFFFu) - 1;
        if ((handle & 0xFFFFu) == 0 || index >= m_slots.size()) return nullptr;
        const Slot& slot = m_slots[index];
        if (slot.generation != (handle >> 16) || !slot.object) return nullptr;
        return slot.object.get();
    }

    // Destroys the object; false when the handle was not live.
    bool Remove(uint32_t handle) {
        if (!Get(handle)) return false;
        const uint32_t index = (handle & 0xFFFFu) - 1;
        Slot& slot = m_slots[index];
        slot.object.reset();
        slot.generation = static_cast<uint16_t>(slot.generation == 0xFFFFu ? 1 : slot.generation + 1);
        m_free.push_back(index);
        --m_live;
        return true;
    }

    // Destroys every object; handles given out so far stay invalid.
    void Clear() {
        for (uint32_t i = 0; i < m_slots.size(); ++i) {
            if (m_slots[i].object) Remove((static_cast<uint32_t>(m_slots[i].generation) << 16) | (i + 1));
        }
    }

    template <typename F>
    void ForEach(F&& f) {
        for (Slot& slot : m_slots) {
            if (slot.object) f(*slot.object);
        }
    }

    int32_t LiveCount() const { return m_live; }

private:
    static constexpr size_t kMaxSlots = 0xFFFF;
    struct Slot {
        uint16_t generation = 1;
        std::unique_ptr<T> object;
    };
    std::vector<Slot> m_slots;
    std::vector<uint32_t> m_free;
    int32_t m_live = 0;
};

}  // namespace ddi
