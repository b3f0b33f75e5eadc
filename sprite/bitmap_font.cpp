/*
 * Draws text by copying cells from one loaded strip onto a target surface. Load has to succeed
 * before DrawText, because the strip's height gives the cell size used for both the source and the
 * pen steps.
 */
#include "sprite/bitmap_font.h"

#include "platform/win32.h"

CBitmapFont g_font;

CBitmapFont::CBitmapFont() = default;

CBitmapFont::~CBitmapFont() = default;

int32_t CBitmapFont::Init(HDDIDEVICE device) {
    m_device = device;
    return 1;
}

int32_t CBitmapFont::Load(const char* name) {
    const DDIRESULT result = DDISurface_LoadBitmap(name, DDI_SYSTEM_MEMORY, m_device, &m_strip);
    if (result != DDI_OK) return result;
    m_cellWidth = m_cellHeight = static_cast<int32_t>(DDISurface_GetHeight(m_strip));
    DDISurface_SetColourKey(0, m_strip);
    return DDI_OK;
}

void CBitmapFont::Release() { DDISurface_Release(&m_strip); }

void CBitmapFont::DrawText(const char* text) {
    if (text == nullptr) return;
    RECT dest{m_penX, m_penY, m_penX + m_cellWidth, m_penY + m_cellHeight};
    for (const char* p = text; *p != '\0'; ++p) {
        const int ch = static_cast<signed char>(*p);
        if (ch >= 32 && ch <= 122) {
            // Column 0 and row 0 of a cell are not copied. With 16-pixel cells, 'A' (65) is cell
            // 33, so copying starts at x 529.
            RECT source{1, 1, m_cellWidth, m_cellHeight};
            OffsetRect(&source, (ch - 32) * m_cellWidth, 0);
            DDISurface_Blit(dest.left, dest.top, &source, m_target, m_strip);
        }
        OffsetRect(&dest, m_cellWidth, 0);
    }
}
