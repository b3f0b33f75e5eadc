// A demo's or a script's input events held in 16 bytes each (a ScriptEvent takes 80), in blocks that
// stay where they are as the list grows, so that a large demo costs its events and no copy of them.
// Each reads back as the event that was added, in what its line holds (control/script_event.h): the
// frame, the kind, a key event's key, a mouse or controller event's numbers, the controller (a
// 16-bit number; lines give 0 to 15), an added controller's name; never a time's or a gap's
// milliseconds (the demo's own lists hold those).
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "control/script_event.h"

namespace control {

class CPackedEvents {
public:
    // Reads the events in order, each made afresh as a ScriptEvent.
    class Iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = ScriptEvent;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = ScriptEvent;

        Iterator(const CPackedEvents* events, size_t index) : m_events(events), m_index(index) {}
        ScriptEvent operator*() const { return (*m_events)[m_index]; }
        Iterator& operator++() {
            ++m_index;
            return *this;
        }
        bool operator==(const Iterator& other) const { return m_index == other.m_index; }
        bool operator!=(const Iterator& other) const { return m_index != other.m_index; }

    private:
        const CPackedEvents* m_events;
        size_t m_index;
    };

    CPackedEvents() = default;
    // Takes a list of events over, in its order.
    explicit CPackedEvents(const std::vector<ScriptEvent>& events);

    void push_back(const ScriptEvent& event);
    size_t size() const { return m_packed.size(); }
    bool empty() const { return m_packed.empty(); }
    void clear();

    // The event at index (below size()).
    ScriptEvent operator[](size_t index) const;
    // Its frame and kind alone, without making the event.
    int64_t Frame(size_t index) const;
    ScriptEventKind Kind(size_t index) const { return m_packed[index].kind; }

    Iterator begin() const { return {this, 0}; }
    Iterator end() const { return {this, size()}; }

private:
    struct Packed {
        uint32_t frame;  // the low 32 bits; the high ones are kept in m_highFrames
        ScriptEventKind kind;
        int16_t pad;
        union {
            int32_t numbers[2];            // a and b; an added controller's name: its index in m_names
            const platform::KeyInfo* key;  // key events
        } what;
    };
    static_assert(sizeof(Packed) == 16, "an event is 16 bytes");

    std::deque<Packed> m_packed;
    // From which event on the frames' high 32 bits are which (none: 0 for every event), one entry a
    // change: a list in frame order has one entry at most for every 2^32 frames.
    std::vector<std::pair<size_t, uint32_t>> m_highFrames;
    std::vector<std::string> m_names;  // the added controllers' names
};

}  // namespace control
