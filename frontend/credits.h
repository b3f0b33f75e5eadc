// The credits: thirteen lines typed out one character per 100 ms step, like a teleprinter; six
// seconds after the last line is complete the screen is finished.
#pragma once

#include <cstdint>

#include "sprite/bitmap_font.h"
#include "sprite/text_sprite.h"

class CCredits {
public:
    static constexpr int32_t kLineCount = 13;

    CCredits();
    virtual ~CCredits();

    // The line sprites (400 x one cell at (120, 70 + 25 i)), then a reset as by Start. Returns 1.
    int32_t Init(HDDIDEVICE device, CBitmapFont* font);
    // Resets the typing and blanks every line.
    void Start();
    // 1 while typing or holding, 0 once the finished page has been held for the hold time.
    int32_t Update(float ms);
    void Draw();
    void Release();

    // The fixed text of a line (kLineCount lines).
    static const char* GetText(int32_t line);

    int32_t GetCurrentLine() const { return m_currentLine; }
    int32_t GetCharacters() const { return m_characters; }
    float GetTimer() const { return m_timer; }
    int32_t IsDone() const { return m_done; }
    const CTextSprite& GetLine(int32_t line) const { return m_lines[line]; }

private:
    // Shows one more character of the current line, or moves on to the next line.
    void TypingStep();

    CTextSprite m_lines[kLineCount];
    int32_t m_currentLine = 0;
    int32_t m_characters = 0;
    float m_stepTime = 100;
    float m_timer = 0;
    int32_t m_done = 0;
    float m_holdTime = 6000;
};
