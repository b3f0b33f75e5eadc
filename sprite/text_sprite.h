// CTextSprite: a sprite with a surface of its own (Create) into which a line of text is rendered.
#pragma once

#include <cstdint>

#include "sprite/bitmap_font.h"
#include "sprite/sprite.h"

class CTextSprite : public CSprite {
public:
    CTextSprite() = default;

    // The font to render with (not owned); set after Init, before the first SetText.
    void SetFont(CBitmapFont* font) { m_font = font; }
    // Clears the surface to colour 0 and renders the text from its top-left corner.
    void SetText(const char* text);
    // Renders the decimal form of n.
    void SetNumber(int32_t n);

    ~CTextSprite() override;

protected:
    CBitmapFont* m_font = nullptr;
};
