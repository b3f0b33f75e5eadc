// Fixed pool of N items of type T: the items themselves, the stack of the idle ones and the list of
// the active ones in start order. Taking and retiring never allocate. The managers put their own
// rules in as hooks: how an item is set up, started, advanced and drawn.
#pragma once

#include <cstdint>

#include "battle/item_list.h"
#include "battle/item_stack.h"

// How many finished items one Update retires.
enum class RetireRule {
    kEveryFinished,  // every active item is advanced; each finished one goes back
    kFirstFinished,  // items are advanced oldest first up to the first finished one, which goes
                     // back; the younger ones are not advanced in that call
};

template <typename T, int32_t N>
class CItemPool {
public:
    static constexpr int32_t kSize = N;

    CItemPool() = default;
    CItemPool(const CItemPool&) = delete;
    CItemPool& operator=(const CItemPool&) = delete;

    // setUp(item) for every item in index order, each then pushed onto the idle stack (so item
    // N - 1 is the first taken). Pushing onto a full stack is ignored.
    template <typename SetUp>
    void Fill(SetUp setUp) {
        for (T& item : m_items) {
            setUp(item);
            m_idle.Push(&item);
        }
    }

    // f(item) for every item of the pool, idle or not, in index order.
    template <typename F>
    void ForEachItem(F f) {
        for (T& item : m_items) {
            f(item);
        }
    }

    // Takes the idle item on top of the stack and appends it to the active list; nullptr (nothing
    // changes) when every item is active.
    T* Take() {
        T* item = m_idle.Top();
        if (item == nullptr || !m_active.PushBack(item)) {
            return nullptr;
        }
        m_idle.Pop();
        ++m_activeCount;
        return item;
    }

    // Advances the active items oldest first: finished(item) advances one and says whether it has
    // ended. Finished items go back onto the idle stack, as many as the rule lets.
    template <typename Finished>
    void Update(RetireRule rule, Finished finished) {
        auto* node = m_active.Begin();
        while (node != m_active.End()) {
            if (finished(*node->item)) {
                node = Retire(node);
                if (rule == RetireRule::kFirstFinished) {
                    return;
                }
            } else {
                node = node->next;
            }
        }
    }

    // Retires every active item at once, calling onRetire(item) for each, oldest first.
    template <typename OnRetire>
    void Clear(OnRetire onRetire) {
        auto* node = m_active.Begin();
        while (node != m_active.End()) {
            onRetire(*node->item);
            node = Retire(node);
        }
    }

    // f(item) for every active item, oldest first.
    template <typename F>
    void ForEachActive(F f) {
        for (auto* node = m_active.Begin(); node != m_active.End(); node = node->next) {
            f(*node->item);
        }
    }

    // True when pred(item) holds for some active item (checked oldest first, stopping there).
    template <typename Pred>
    bool AnyActive(Pred pred) const {
        for (const auto* node = m_active.Begin(); node != m_active.End(); node = node->next) {
            if (pred(static_cast<const T&>(*node->item))) {
                return true;
            }
        }
        return false;
    }

    // The index-th active item in start order (0 is the oldest), or nullptr.
    const T* GetActive(int32_t index) const {
        for (const auto* node = m_active.Begin(); node != m_active.End(); node = node->next) {
            if (index-- == 0) {
                return node->item;
            }
        }
        return nullptr;
    }
    T* GetActive(int32_t index) { return const_cast<T*>(static_cast<const CItemPool&>(*this).GetActive(index)); }

    // Item by index (0..N-1), active or not.
    T& GetItem(int32_t index) { return m_items[index]; }
    const T& GetItem(int32_t index) const { return m_items[index]; }

    int32_t GetActiveCount() const { return m_activeCount; }
    int32_t GetIdleCount() const { return m_idle.Size(); }

private:
    using Node = typename CItemList<T, N>::Node;

    Node* Retire(Node* node) {
        m_idle.Push(node->item);
        --m_activeCount;
        return m_active.Erase(node);
    }

    T m_items[N];
    CItemStack<T, N> m_idle;
    CItemList<T, N> m_active;
    int32_t m_activeCount = 0;
};
