/*
 * Keeps items in an array filled from the front and turns key states into one result per Update
 * call. SetKeys has to supply the keyboard and the key codes before polling. Down, up and select
 * share a single latch, so the order of polling decides which of several keys pressed together
 * acts.
 */
#include "frontend/menu_list.h"

#include <cstring>

CMenuList::CMenuList() = default;

CMenuList::~CMenuList() = default;

int32_t CMenuList::AddItem(const char* label, int32_t id, int32_t enabled, MenuCallback callback,
                           uint32_t callbackArgument) {
    if (m_count >= kMaxItems) return 0;
    auto item = std::make_unique<Item>();
    std::memset(item->label, 0, sizeof(item->label));
    // The copy stops one byte short of the field, and the cleared last byte ends a label that was
    // cut.
    if (label != nullptr) std::strncpy(item->label, label, kLabelSize - 1);
    item->id = id;
    item->enabled = enabled;
    item->callbackArgument = callbackArgument;
    item->callback = callback;
    m_items[m_count++] = std::move(item);
    return 1;
}

void CMenuList::SetKeys(HIDIKEYBOARD keyboard, uint8_t upKey, uint8_t downKey, uint8_t selectKey) {
    m_keyboard = keyboard;
    m_upKey = upKey;
    m_downKey = downKey;
    m_selectKey = selectKey;
}

void CMenuList::GetItem(int32_t index, const char** label, int32_t* isCurrent, int32_t* id) const {
    const bool inList = index >= 0 && index < m_count;
    if (label != nullptr) *label = inList ? m_items[index]->label : "";
    if (isCurrent != nullptr) *isCurrent = (inList && index == m_current) ? 1 : 0;
    if (id != nullptr) *id = inList ? m_items[index]->id : 0;
}

void CMenuList::LatchHeldKey() {
    for (const uint8_t key : {m_downKey, m_upKey, m_selectKey}) {
        // With several keys held, the last one in the order down, up, select keeps the latch.
        if (key != 0 && IDIKeyboard_IsPressed(key, m_keyboard) == 1) m_latchedKey = key;
    }
}

bool CMenuList::PollKey(uint8_t key) {
    if (IDIKeyboard_IsPressed(key, m_keyboard) == 1) {
        // A latched key blocks the others as well: while down is held, neither up nor select acts.
        // Only the release of the latched key itself frees the latch.
        if (m_latchedKey != 0) return false;
        m_latchedKey = key;
        return true;
    }
    if (m_latchedKey == key) m_latchedKey = 0;
    return false;
}

int32_t CMenuList::Update() {
    int32_t target = -1;

    if (PollKey(m_downKey)) {
        for (int32_t i = m_current + 1; i < m_count; ++i) {
            // Disabled items are stepped over and the search does not wrap: in the main menu, down
            // from item 4 skips the blank item 5 and lands on 6. The test for i >= 0 is needed
            // because SetSelection takes any index.
            if (i >= 0 && m_items[i]->enabled == 1) {
                target = i;
                break;
            }
        }
    }
    if (PollKey(m_upKey)) {
        for (int32_t i = m_current - 1; i >= 0; --i) {
            if (i < m_count && m_items[i]->enabled == 1) {
                target = i;
                break;
            }
        }
    }
    if (PollKey(m_selectKey)) {
        if (m_current >= 0 && m_current < m_count) {
            const Item& item = *m_items[m_current];
            if (item.callback != nullptr) item.callback(m_current, item.callbackArgument);
        }
        // Set after the callback, which therefore still sees the earlier choice in GetChosen.
        m_chosen = m_current;
        return MENU_SELECTED;
    }

    if (target < 0) return MENU_NONE;
    m_current = target;
    return MENU_MOVED;
}

void CMenuList::Clear() {
    for (auto& item : m_items) item.reset();
    m_count = 0;
    m_current = 0;
}
