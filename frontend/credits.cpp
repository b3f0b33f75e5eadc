/*
 * Types the credits out by time. Init prepares one text sprite per line and calls Start; Update
 * adds the elapsed time to m_timer and runs TypingStep for each full step it covers. Once the last
 * line is done the same timer measures the hold.
 */
#include "frontend/credits.h"

#include <cstring>

namespace {

constexpr int32_t kTextSize = 64;  // texts hold at most 63 characters
constexpr float kLineX = 120;
constexpr float kFirstLineY = 70;
constexpr float kLineSpacing = 25;
constexpr int32_t kLineWidth = 400;  // 25 characters

constexpr const char* kTexts[CCredits::kLineCount] = {
    "Credits:",
    "  Coding & cobbling",
    "  together of lame GFX:",
    "     Citadelskyguard team",
    "",
    "Greets to:",
    "  All our players",
    "  The night-shift gunners",
    "  Radar and signal crews",
    "  Every city we defend",
    "  Our patient testers",
    "  Friends and families",
    "And everyone else!",
};

}  // namespace

CCredits::CCredits() = default;

CCredits::~CCredits() = default;

const char* CCredits::GetText(int32_t line) {
    if (line < 0 || line >= kLineCount) return "";
    return kTexts[line];
}

// The font is used at once for the cell height, so it must not be null.
int32_t CCredits::Init(HDDIDEVICE device, CBitmapFont* font) {
    for (int32_t i = 0; i < kLineCount; ++i) {
        m_lines[i].Init(device);
        m_lines[i].SetFont(font);
        m_lines[i].SetPosition(kLineX, kFirstLineY + kLineSpacing * static_cast<float>(i));
        m_lines[i].Create(kLineWidth, font->GetCellHeight());
    }
    Start();
    return 1;
}

void CCredits::Start() {
    m_currentLine = 0;
    m_characters = 0;
    m_stepTime = 100;
    m_timer = 0;
    m_holdTime = 6000;
    m_done = 0;
    for (CTextSprite& line : m_lines) line.SetText("");
}

void CCredits::TypingStep() {
    const char* text = kTexts[m_currentLine];
    const int32_t length = static_cast<int32_t>(std::strlen(text));
    if (m_characters > length) {
        m_characters = 0;
        ++m_currentLine;
        // Setting m_done ends the loop in Update before kTexts is read past its last line.
        if (m_currentLine == kLineCount) m_done = 1;
    } else {
        char shown[kTextSize] = {};
        std::memcpy(shown, text, static_cast<size_t>(m_characters));
        m_lines[m_currentLine].SetText(shown);
        ++m_characters;
    }
    // The step is subtracted rather than the timer cleared, so no time is lost: 250 ms runs two
    // steps and leaves 50.
    m_timer -= m_stepTime;
}

int32_t CCredits::Update(float ms) {
    m_timer += ms;
    if (m_done == 1) return m_timer > m_holdTime ? 0 : 1;
    while (m_timer > m_stepTime && m_done == 0) TypingStep();
    return 1;
}

void CCredits::Draw() {
    for (CTextSprite& line : m_lines) line.Draw();
}

void CCredits::Release() {
    for (CTextSprite& line : m_lines) line.Release();
}
