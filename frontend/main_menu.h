// The main menu: a 256 x 256 checkered panel with seven lines (the title, its underline and the
// choices one player, two players and quit). Arrow keys and Return work through the menu list; the
// mouse highlights a choice by hovering and chooses it with a button press.
#pragma once

#include <cstdint>

#include "frontend/menu_list.h"
#include "sprite/bitmap_font.h"
#include "sprite/sprite.h"
#include "sprite/text_sprite.h"

constexpr int32_t ID_ONE_PLAYER = 200;
constexpr int32_t ID_TWO_PLAYERS = 201;
constexpr int32_t ID_QUIT = 202;

class CMainMenu {
public:
    static constexpr int32_t kLineCount = 7;

    CMainMenu();
    virtual ~CMainMenu();

    // Lines, panel ("checker" at (180, 140)), keys (up, down, Return on g_menuKeyboard), the seven
    // items; "   1 PLAYER" highlighted. Returns 1.
    int32_t Init(HDDIDEVICE device, CBitmapFont* font);
    // ID_ONE_PLAYER, ID_TWO_PLAYERS or ID_QUIT when that choice was made (a key choice wins over a
    // pending mouse choice, which then waits for the next call); otherwise MENU_NONE or MENU_MOVED.
    int32_t Update(float ms);
    // Pointer position in screen pixels and the button state (1 pressed, 0 otherwise). Over a
    // choice: highlights it, and a press makes it the pending choice while anything else cancels it.
    void OnMouse(float x, float y, int32_t buttonDown);
    // Keys already down when the menu comes up act only once released and pressed again.
    void IgnoreHeldKeys() { m_list.LatchHeldKey(); }
    // The panel, then the lines; the highlighted line on a black bar.
    void Draw();
    // The line surfaces, the items, the panel.
    void Release();

    const CMenuList& GetList() const { return m_list; }
    int32_t GetPendingChoice() const { return m_pendingChoice; }

private:
    CTextSprite m_lines[kLineCount];
    CSprite m_panel;
    CMenuList m_list;
    int32_t m_pendingChoice = -1;
};
