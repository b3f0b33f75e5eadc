/*
 * Renders text into the sprite's surface, aiming the font at it on each call because several
 * sprites may use one font.
 */
#include "sprite/text_sprite.h"

#include <cstdio>

CTextSprite::~CTextSprite() = default;

void CTextSprite::SetText(const char* text) {
    if (m_font != nullptr) {
        m_font->SetTarget(m_surface);
        m_font->SetPos(0, 0);
    }
    DDISurface_ColourBlit(0, nullptr, m_surface);
    if (m_font != nullptr) m_font->DrawText(text);
}

void CTextSprite::SetNumber(int32_t n) {
    char text[32];
    std::snprintf(text, sizeof text, "%d", n);
    SetText(text);
}
