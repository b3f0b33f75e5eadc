// Name entry for a new high score: three characters chosen on a strip or typed. Sideways movement
// slides the strip "0123456789 ABCDEFGHIJKLMNOPQRSTUVWXYZ" under a fixed selector, the left button
// confirms the selected character and the right button takes the last one back; a typed character
// of the strip is chosen as if slid under the selector and confirmed. Drawn over the battlefield:
// "GreatScore" above, the strip across the middle, the name below.
#pragma once

#include <cstdint>

#include "platform/win32.h"
#include "sprite/bitmap_font.h"
#include "sprite/sprite.h"
#include "sprite/text_sprite.h"

class CNameEntry {
public:
    static constexpr const char* kAlphabet = "0123456789 ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    static constexpr int32_t kAlphabetLength = 37;
    static constexpr int32_t kNameLength = 3;
    static constexpr int32_t kStartCharacter = 19;  // the letter I

    CNameEntry();
    virtual ~CNameEntry();

    // The picture "GreatScore" and the four text sprites. Returns 1.
    int32_t Init(HDDIDEVICE device, CBitmapFont* font);
    void Release();
    // Starts a new entry on the letter I.
    void Begin();
    // 1 while fewer than three characters are confirmed, 0 once the name is complete.
    int32_t Update(float elapsedMs);
    // The picture, the before strip, the selected character, the after strip, the name line.
    void Draw();
    // Horizontal mouse movement in mouse counts; half of it (towards 0) moves the selector in font
    // pixels, stopping at both ends of the alphabet.
    void Scroll(int32_t dx);
    // Left (-1) or Right (1) pressed: the selector moves one character that way (stopping at both
    // ends) and the step repeats while HoldStep is told the key is held.
    void Step(int32_t direction);
    // Called every frame: while `held`, the last step repeats kRepeatDelayMs after it and then every
    // kRepeatIntervalMs; once let go, it no longer repeats.
    void HoldStep(bool held, float elapsedMs);
    // The direction of the repeating step; 0 when none.
    int32_t GetStepDirection() const { return m_stepDirection; }
    static constexpr float kRepeatDelayMs = 400.0f;
    static constexpr float kRepeatIntervalMs = 125.0f;  // 8 characters a second
    // Confirms the selected character; after the third it changes nothing.
    void Accept();
    // Takes back the last confirmed character; nothing when none is confirmed.
    void Erase();
    // 1 for the keys that type (virtual-key codes): the strip's characters (letters, digits, space),
    // Backspace and Return; else 0.
    static int32_t Types(WPARAM key);
    // A key typed: a character of the strip is slid under the selector and confirmed, Backspace
    // erases (as Erase), Return confirms the selected character; other keys, and the characters and
    // Return once the name is complete, change nothing.
    void Type(WPARAM key);
    // The name so far; three characters once Update has returned 0.
    const char* GetName() const { return m_name; }
    // The characters confirmed so far (not the one under the selector), padded with spaces to three.
    const char* GetTypedName();

    int32_t GetSelector() const { return m_selector; }
    int32_t GetLetters() const { return m_letters; }
    // The alphabet position under the selector.
    int32_t GetSelected() const;
    const CTextSprite& GetBeforeStrip() const { return m_beforeStrip; }
    const CTextSprite& GetSelectedCharacter() const { return m_selectedCharacter; }
    const CTextSprite& GetAfterStrip() const { return m_afterStrip; }
    const CTextSprite& GetNameLine() const { return m_nameLine; }

private:
    // Renders the strips, the selected character and the name line for the current selector.
    void Refresh();
    // Puts the selector on that alphabet position, the character shown as the next of the name.
    void Select(int32_t index);
    // One character in the step's direction, if the name is not complete and the strip goes on.
    void StepOnce();
    int32_t CellWidth() const;

    CBitmapFont* m_font = nullptr;
    int32_t m_selector = 0;
    int32_t m_letters = 0;
    char m_name[kNameLength + 1] = {};
    char m_typed[kNameLength + 1] = {};
    int32_t m_stepDirection = 0;
    float m_stepHeldMs = 0.0f;
    CTextSprite m_beforeStrip;
    CTextSprite m_selectedCharacter;
    CTextSprite m_afterStrip;
    CTextSprite m_nameLine;
    CSprite m_picture;
};
