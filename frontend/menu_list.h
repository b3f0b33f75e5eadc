// Keyboard model of a menu: up to ten items (label, id, enabled flag, optional callback), one of them
// highlighted. Polled once per frame, it moves the highlight on the down and up keys and reports a
// choice on the select key; each key acts once per press. It draws nothing.
#pragma once

#include <cstdint>
#include <memory>

#include "ddi/ddi.h"

constexpr int32_t MENU_NONE = 1;
constexpr int32_t MENU_SELECTED = 100;
constexpr int32_t MENU_MOVED = 101;

// Called with (item index, callback argument) when the item is chosen; the result is not used.
using MenuCallback = int32_t (*)(int32_t index, uint32_t argument);

class CMenuList {
public:
    static constexpr int32_t kMaxItems = 10;
    static constexpr int32_t kLabelSize = 128;

    CMenuList();
    virtual ~CMenuList();

    CMenuList(const CMenuList&) = delete;
    CMenuList& operator=(const CMenuList&) = delete;

    // Appends an item; the label is copied (at most 127 characters). Returns 1, or 0 when the list
    // already holds ten items (the item is refused).
    int32_t AddItem(const char* label, int32_t id, int32_t enabled, MenuCallback callback, uint32_t callbackArgument);
    void SetKeys(HIDIKEYBOARD keyboard, uint8_t upKey, uint8_t downKey, uint8_t selectKey);

    // Highlights the item; no check that it is enabled.
    void SetSelection(int32_t index) { m_current = index; }
    int32_t GetSelection() const { return m_current; }
    int32_t GetChosen() const { return m_chosen; }
    int32_t GetCount() const { return m_count; }

    // The item's label (owned by the list), 1 if it is the highlighted one (else 0), and its id. Any
    // out-parameter may be null. An index outside the list gives "", 0 and 0.
    void GetItem(int32_t index, const char** label, int32_t* isCurrent, int32_t* id) const;

    // A key of the list that is down now acts only once released and pressed again.
    void LatchHeldKey();

    // Polls down, up and select once: MENU_NONE, MENU_SELECTED or MENU_MOVED.
    int32_t Update();

    // Frees every item; count 0, highlight 0.
    void Clear();

private:
    struct Item {
        char label[kLabelSize];
        int32_t id;
        int32_t enabled;
        uint32_t callbackArgument;
        MenuCallback callback;
    };

    // Handles one key of the polling order. Returns true when the key acted (it is then latched).
    bool PollKey(uint8_t key);

    std::unique_ptr<Item> m_items[kMaxItems];
    int32_t m_count = 0;
    int32_t m_current = 0;
    int32_t m_chosen = 0;
    HIDIKEYBOARD m_keyboard = 0;
    uint8_t m_upKey = 0;
    uint8_t m_downKey = 0;
    uint8_t m_selectKey = 0;
    uint8_t m_latchedKey = 0;
};
