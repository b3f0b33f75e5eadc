// Doubly linked list of pointers in insertion order, with its nodes taken from a fixed pool of N, so
// that appending and unlinking never allocate. Circular around a head node.
#pragma once

#include <cstdint>

template <typename T, int32_t N>
class CItemList {
public:
    struct Node {
        T* item = nullptr;
        Node* prev = nullptr;
        Node* next = nullptr;
    };

    CItemList() {
        m_head.prev = m_head.next = &m_head;
        for (int32_t i = 0; i < N; ++i) {
            m_nodes[i].next = (i + 1 < N) ? &m_nodes[i + 1] : nullptr;
        }
        m_spare = N > 0 ? &m_nodes[0] : nullptr;
    }

    CItemList(const CItemList&) = delete;
    CItemList& operator=(const CItemList&) = delete;

    Node* Begin() { return m_head.next; }
    Node* End() { return &m_head; }
    const Node* Begin() const { return m_head.next; }
    const Node* End() const { return &m_head; }
    bool Empty() const { return m_head.next == &m_head; }

    // Appends the item at the end; false (nothing changes) when all N nodes are in use.
    bool PushBack(T* item) {
        Node* node = m_spare;
        if (node == nullptr) {
            return false;
        }
        m_spare = node->next;
        node->item = item;
        node->prev = m_head.prev;
        node->next = &m_head;
        m_head.prev->next = node;
        m_head.prev = node;
        return true;
    }

    // Unlinks the node, gives it back to the pool and returns the node that followed it.
    Node* Erase(Node* node) {
        Node* next = node->next;
        node->prev->next = next;
        next->prev = node->prev;
        node->item = nullptr;
        node->prev = nullptr;
        node->next = m_spare;
        m_spare = node;
        return next;
    }

private:
    Node m_head;
    Node m_nodes[N];
    Node* m_spare = nullptr;
};
