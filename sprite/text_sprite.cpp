#include "sprite/text_sprite.h"

#include <cstdio>

CTextSprite::~CTextSprite() = default;

void CTextSprite::SetText(const char* text) {
    DDISurface_ColourBlit(0, nullptr, m_surface);
    if (m_font == nullptr) return;
    m_font->SetTarget(m_surface);
    m_font->SetPos(0, 0);
    m_font->DrawText(text);
}

void CTextSprite::SetNumber(int32_t n) {
    char text[32];
    std::snprintf(text, sizeof text, "%d", n);
    SetText(text);
}
