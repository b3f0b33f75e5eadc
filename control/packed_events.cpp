/*
 * Splits each event into a fixed-size record plus two side lists, one for changes in the frames'
 * upper half and one for names, and joins them again on reading. Appending is the only way in,
 * because both side lists refer to positions fixed at that moment. The kind decides which union
 * member is written and later read.
 */
#include "control/packed_events.h"

#include <algorithm>

namespace control {

namespace {

bool IsKey(ScriptEventKind kind) { return kind == ScriptEventKind::KeyDown || kind == ScriptEventKind::KeyUp; }

}  // namespace

CPackedEvents::CPackedEvents(const std::vector<ScriptEvent>& events) {
    for (const ScriptEvent& event : events) push_back(event);
}

void CPackedEvents::push_back(const ScriptEvent& event) {
    const auto frame = static_cast<uint64_t>(event.frame);
    const auto high = static_cast<uint32_t>(frame >> 32);
    // Runs before the record is appended, so size() is this event's own index. A third event at
    // frame 2^32 + 5 adds {2, 1} and stores 5.
    if (high != (m_highFrames.empty() ? 0 : m_highFrames.back().second)) m_highFrames.emplace_back(size(), high);
    Packed packed{};
    packed.frame = static_cast<uint32_t>(frame);
    packed.kind = event.kind;
    packed.pad = static_cast<int16_t>(event.pad);
    if (IsKey(event.kind)) {
        // Only the pointer is kept, so the KeyInfo must outlive this list.
        packed.what.key = event.key;
    } else if (event.kind == ScriptEventKind::PadAdded) {
        packed.what.numbers[0] = static_cast<int32_t>(m_names.size());
        m_names.push_back(event.name);
    } else {
        packed.what.numbers[0] = event.a;
        packed.what.numbers[1] = event.b;
    }
    m_packed.push_back(packed);
}

void CPackedEvents::clear() {
    // All three go together: a leftover last change would be compared with the next event's frame.
    m_packed.clear();
    m_highFrames.clear();
    m_names.clear();
}

int64_t CPackedEvents::Frame(size_t index) const {
    uint64_t high = 0;
    if (!m_highFrames.empty()) {
        // The last change at or before the index.
        const auto after = std::upper_bound(m_highFrames.begin(), m_highFrames.end(), index,
                                            [](size_t i, const std::pair<size_t, uint32_t>& c) { return i < c.first; });
        // With the one change {2, 1}, index 1 finds begin() and keeps 0; index 2 finds end() and
        // steps back to 1.
        if (after != m_highFrames.begin()) high = std::prev(after)->second;
    }
    return static_cast<int64_t>(high << 32 | m_packed[index].frame);
}

ScriptEvent CPackedEvents::operator[](size_t index) const {
    const Packed& packed = m_packed[index];
    ScriptEvent event;
    event.frame = Frame(index);
    event.kind = packed.kind;
    event.pad = packed.pad;
    if (IsKey(packed.kind)) {
        event.key = packed.what.key;
    } else if (packed.kind == ScriptEventKind::PadAdded) {
        event.name = m_names[static_cast<size_t>(packed.what.numbers[0])];
    } else {
        event.a = packed.what.numbers[0];
        event.b = packed.what.numbers[1];
    }
    return event;
}

}  // namespace control
