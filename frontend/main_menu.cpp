/*
 * Joins a keyboard-driven list with text lines that share its indices: line i shows the label of
 * item i, and the list's selection decides which line is highlighted. Key choices come out of the
 * list in Update, while mouse choices wait in m_pendingChoice until Update takes them. Init fills
 * the list by appending, so Release, which empties it, belongs between two Init calls.
 */
#include "frontend/main_menu.h"

#include <algorithm>

#include "common/globals.h"

namespace {

constexpr uint8_t kKeyUp = 0xC8;
constexpr uint8_t kKeyDown = 0xD0;
constexpr uint8_t kKeyReturn = 0x1C;

constexpr float kLineX = 192;
constexpr float kFirstLineY = 150;
constexpr float kLineSpacing = 20;
constexpr int32_t kLineWidth = 240;

// An id of 0 marks a line that cannot be chosen: OnMouse passes over it and Update does not return
// it as a choice. The arrow keys go by enabled instead, so both fields must agree.
struct MenuItem {
    const char* label;
    int32_t id;
    int32_t enabled;
};

constexpr MenuItem kItems[CMainMenu::kLineCount] = {
    {"CITADELSKYGUARD", 0, 0},         {"---------------", 0, 0},           {"", 0, 0},
    {"   1 PLAYER", ID_ONE_PLAYER, 1}, {"   2 PLAYERS", ID_TWO_PLAYERS, 1}, {"", 0, 0},
    {"     QUIT", ID_QUIT, 1},
};

// Index of "   1 PLAYER" in kItems. It must follow any reordering of the table, because
// SetSelection accepts a disabled line too.
constexpr int32_t kFirstChoice = 3;

}  // namespace

CMainMenu::CMainMenu() = default;

CMainMenu::~CMainMenu() = default;

int32_t CMainMenu::Init(HDDIDEVICE device, CBitmapFont* font) {
    for (int32_t i = 0; i < kLineCount; ++i) {
        m_lines[i].Init(device);
        m_lines[i].SetFont(font);
        m_lines[i].SetPosition(kLineX, kFirstLineY + kLineSpacing * static_cast<float>(i));
        m_lines[i].Create(kLineWidth, font->GetCellHeight());
    }

    m_panel.Init(device);
    m_panel.Load("checker", LOAD_SYSTEM);
    m_panel.SetPosition(180, 140);

    m_list.SetKeys(g_menuKeyboard, kKeyUp, kKeyDown, kKeyReturn);
    for (const MenuItem& item : kItems) m_list.AddItem(item.label, item.id, item.enabled, nullptr, 0);
    m_list.SetSelection(kFirstChoice);
    m_pendingChoice = -1;

    const int32_t lines = std::min(kLineCount, m_list.GetCount());
    for (int32_t i = 0; i < lines; ++i) {
        const char* label = nullptr;
        int32_t isCurrent = 0;
        int32_t id = 0;
        m_list.GetItem(i, &label, &isCurrent, &id);
        m_lines[i].SetText(label);
    }
    return 1;
}

int32_t CMainMenu::Update(float ms) {
    int32_t result = m_list.Update();
    if (result == MENU_SELECTED) {
        int32_t id = 0;
        m_list.GetItem(m_list.GetChosen(), nullptr, nullptr, &id);
        if (id != 0) return id;
    }
    if (m_pendingChoice != -1) {
        result = m_pendingChoice;
        // Cleared as it is taken, so one press is reported once.
        m_pendingChoice = -1;
    }
    return result;
}

void CMainMenu::OnMouse(float x, float y, int32_t buttonDown) {
    const int32_t lines = std::min(kLineCount, m_list.GetCount());
    for (int32_t i = 0; i < lines; ++i) {
        int32_t id = 0;
        m_list.GetItem(i, nullptr, nullptr, &id);
        // A pointer outside all choices changes nothing: the highlight stays, and so does a
        // pending choice.
        if (id == 0 || m_lines[i].Contains(x, y) != 1) continue;
        m_list.SetSelection(i);
        m_pendingChoice = buttonDown == 1 ? id : -1;
    }
}

void CMainMenu::Draw() {
    m_panel.Draw();
    const int32_t selection = m_list.GetSelection();
    for (int32_t i = 0; i < kLineCount; ++i) {
        // Without the colour key the line is drawn opaque, and its background forms the bar behind
        // the text.
        m_lines[i].SetColourKey(i == selection ? 0 : 1, 0);
        m_lines[i].Draw();
    }
}

void CMainMenu::Release() {
    for (CTextSprite& line : m_lines) line.Release();
    m_list.Clear();
    m_panel.Release();
}
