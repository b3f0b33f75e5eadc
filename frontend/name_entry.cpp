/*
 * Builds a short name by moving a strip of characters past a selected place and accepting letters
 * one by one. m_selector is the strip position in pixels; divided by the cell width it gives the
 * index into kAlphabet. m_letters counts the accepted letters, and until the name is full m_name
 * also holds the current candidate at that index. Init supplies font and surfaces, Begin starts an
 * entry, and Refresh carries each change into the sprites.
 */
#include "frontend/name_entry.h"

#include <cstring>

namespace {

constexpr int32_t kStripWidth = 128;
constexpr int32_t kBeforeCells = kStripWidth / 16;  // characters in front of the selected one

}  // namespace

CNameEntry::CNameEntry() = default;

CNameEntry::~CNameEntry() = default;

int32_t CNameEntry::CellWidth() const {
    const int32_t width = m_font != nullptr ? m_font->GetCellWidth() : 0;
    // The fallback keeps GetSelected from dividing by 0 when there is no font or its cells have no
    // width.
    return width > 0 ? width : 16;
}

int32_t CNameEntry::GetSelected() const { return m_selector / CellWidth(); }

int32_t CNameEntry::Init(HDDIDEVICE device, CBitmapFont* font) {
    m_font = font;
    const int32_t ch = font->GetCellHeight();
    const float tall = static_cast<float>(2 * ch);

    m_picture.Init(device);
    m_picture.Load("GreatScore", LOAD_SYSTEM);
    m_picture.SetPosition(150, 100);

    // The three strips of the alphabet and the name line, each stretched to its drawn size.
    struct StripSetup {
        CTextSprite* sprite;
        int32_t width;
        float x, y;
        float drawnWidth, drawnHeight;
    };
    // The stretched alphabet pieces join without gaps: 32 + 256 = 288, where the selected
    // character starts, and 288 + 64 = 352, where the strip after it starts.
    const StripSetup strips[] = {
        {&m_beforeStrip, kStripWidth, 32, 300, 256, tall},
        {&m_selectedCharacter, 16, 288, 300, 64, 64},
        {&m_afterStrip, kStripWidth, 352, 300, 256, tall},
        {&m_nameLine, 64, 200, 400, 128, tall},
    };
    for (const StripSetup& s : strips) {
        s.sprite->Init(device);
        s.sprite->SetFont(font);
        s.sprite->Create(s.width, ch);
        s.sprite->SetPosition(s.x, s.y);
        s.sprite->SetStretch(1, s.drawnWidth, s.drawnHeight);
    }
    return 1;
}

void CNameEntry::Release() {
    m_picture.Release();
    m_beforeStrip.Release();
    m_selectedCharacter.Release();
    m_afterStrip.Release();
    m_nameLine.Release();
}

void CNameEntry::Begin() {
    m_letters = 0;
    m_stepDirection = 0;
    m_selector = kStartCharacter * CellWidth();
    std::memset(m_name, 0, sizeof(m_name));
    m_name[0] = kAlphabet[GetSelected()];
    Refresh();
}

void CNameEntry::Refresh() {
    const int32_t i = GetSelected();

    const char selected[2] = {kAlphabet[i], '\0'};
    m_selectedCharacter.SetText(selected);

    m_afterStrip.SetText(kAlphabet + i + 1);

    char before[kBeforeCells + kAlphabetLength + 1] = {};
    // The text is lined up so that the character before the selected one falls in the eighth cell.
    // For i = 3, start is -5: five spaces, then the alphabet. The longest case is i = 0, eight
    // spaces and the whole alphabet, which the buffer size covers.
    const int32_t start = i - kBeforeCells;
    if (start < 0) {
        std::memset(before, ' ', static_cast<size_t>(-start));
        std::strcpy(before - start, kAlphabet);
    } else {
        std::strcpy(before, kAlphabet + start);
    }
    m_beforeStrip.SetText(before);

    m_nameLine.SetText(m_name);
}

// The letter count alone decides the result; elapsed time matters only to HoldStep.
int32_t CNameEntry::Update(float elapsedMs) { return m_letters <= kNameLength - 1 ? 1 : 0; }

void CNameEntry::Draw() {
    m_picture.Draw();
    m_beforeStrip.Draw();
    m_selectedCharacter.Draw();
    m_afterStrip.Draw();
    m_nameLine.Draw();
}

void CNameEntry::Scroll(int32_t dx) {
    if (m_letters > kNameLength - 1) return;
    const int32_t old = GetSelected();
    const int32_t last = (kAlphabetLength - 1) * CellWidth();
    // Halving drops the fraction, so a dx of 1 or -1 moves nothing. With 16-pixel cells a dx of 32
    // takes the selector from 48 to 64, index 3 to 4. The 64-bit sum cannot overflow before it is
    // clamped to the strip.
    const int64_t moved = static_cast<int64_t>(m_selector) + dx / 2;
    m_selector = moved <= 0 ? 0 : (moved >= last ? last : static_cast<int32_t>(moved));
    // Movement within a cell stays in m_selector, so small scrolls add up to a character.
    if (GetSelected() != old) {
        m_name[m_letters] = kAlphabet[GetSelected()];
        Refresh();
    }
}

// Makes the first step at once and restarts the held time; HoldStep then repeats in the stored
// direction.
void CNameEntry::Step(int32_t direction) {
    m_stepDirection = direction < 0 ? -1 : 1;
    m_stepHeldMs = 0.0f;
    StepOnce();
}

void CNameEntry::StepOnce() {
    if (m_letters > kNameLength - 1) return;
    const int32_t index = GetSelected() + m_stepDirection;
    // Steps beyond either end are ignored; the strip does not wrap.
    if (index >= 0 && index < kAlphabetLength) Select(index);
}

void CNameEntry::HoldStep(bool held, float elapsedMs) {
    if (!held || m_stepDirection == 0) {
        m_stepDirection = 0;
        return;
    }
    m_stepHeldMs += elapsedMs;
    // Taking off only the interval leaves the held time just below the delay, so later steps
    // follow at the shorter spacing. With a delay of 400 and an interval of 100, steps would fall
    // at 400, 500 and 600 ms. A long frame makes several steps, and the interval must be above 0
    // for the loop to end.
    while (m_stepHeldMs >= kRepeatDelayMs) {
        m_stepHeldMs -= kRepeatIntervalMs;
        StepOnce();
    }
}

// Callers must have checked that the name is not full, since this writes at m_letters. Any
// part-cell offset left by Scroll is dropped.
void CNameEntry::Select(int32_t index) {
    m_selector = index * CellWidth();
    m_name[m_letters] = kAlphabet[index];
    Refresh();
}

namespace {

// The strip position of a key's character (letters and digits are their capitals' codes, space its
// own), or -1.
int32_t StripPosition(WPARAM key) {
    // Key 0 is excluded because strchr would find the string's closing 0 byte and report a
    // position behind the last character.
    if (key == 0 || key > 0x7F) return -1;
    const char* found = std::strchr(CNameEntry::kAlphabet, static_cast<int>(key));
    return found != nullptr ? static_cast<int32_t>(found - CNameEntry::kAlphabet) : -1;
}

}  // namespace

int32_t CNameEntry::Types(WPARAM key) { return key == VK_BACK || key == VK_RETURN || StripPosition(key) >= 0 ? 1 : 0; }

void CNameEntry::Type(WPARAM key) {
    if (key == VK_BACK) {
        // Handled before the test for a full name, so that the last letter can still be taken
        // back.
        Erase();
    } else if (m_letters >= kNameLength) {
        return;
    } else if (key == VK_RETURN) {
        Accept();
    } else if (const int32_t position = StripPosition(key); position >= 0) {
        Select(position);
        Accept();
    }
}

const char* CNameEntry::GetTypedName() {
    // The candidate not yet accepted becomes a space. The result lives in m_typed and is
    // overwritten by the next call.
    for (int32_t i = 0; i < kNameLength; ++i) m_typed[i] = i < m_letters ? m_name[i] : ' ';
    m_typed[kNameLength] = '\0';
    return m_typed;
}

void CNameEntry::Accept() {
    if (m_letters >= kNameLength) return;
    // The last letter already stands in m_name and no place follows for a new candidate, so only
    // the count rises.
    if (m_letters >= kNameLength - 1) {
        ++m_letters;
        return;
    }
    const char chosen = kAlphabet[GetSelected()];
    m_name[m_letters] = chosen;
    ++m_letters;
    // The next place starts with the same character: accepting A as the first letter shows AA with
    // one letter counted.
    m_name[m_letters] = chosen;
    Refresh();
}

void CNameEntry::Erase() {
    if (m_letters < 1) return;
    // Removes the candidate, or rewrites the closing 0 of a full name, before the count drops and
    // the last accepted letter becomes the candidate again.
    m_name[m_letters] = '\0';
    --m_letters;
    Refresh();
}
