// Fixed-capacity last-in-first-out stack of pointers: the idle items of a pool.
#pragma once

#include <cstdint>

template <typename T, int32_t N>
class CItemStack {
public:
    // Pushing onto a full stack is ignored (every item of a pool fits by construction).
    void Push(T* item) {
        if (m_size < N) {
            m_items[m_size++] = item;
        }
    }

    // The item pushed last, or nullptr when empty.
    T* Pop() { return m_size > 0 ? m_items[--m_size] : nullptr; }

    T* Top() const { return m_size > 0 ? m_items[m_size - 1] : nullptr; }
    bool Empty() const { return m_size == 0; }
    int32_t Size() const { return m_size; }

private:
    T* m_items[N] = {};
    int32_t m_size = 0;
};
