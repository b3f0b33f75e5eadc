// CBitmapFont: a fixed-pitch font held in one horizontal strip of glyph cells (cell k: code 32 + k,
// cells as wide as the strip is high), blitted onto a target surface.
#pragma once

#include <cstdint>

#include "common/globals.h"

class CBitmapFont {
public:
    CBitmapFont();

    int32_t Init(HDDIDEVICE device);
    // Loads the strip in system memory. 1, or the library's failure code.
    int32_t Load(const char* name);
    void Release();

    void SetTarget(HDDISURFACE surface) { m_target = surface; }
    void SetPos(int32_t x, int32_t y) {
        m_penX = x;
        m_penY = y;
    }
    // Draws the string from the pen position, one cell per byte; codes outside 32..122 leave an
    // empty cell. The pen does not move.
    void DrawText(const char* text);

    int32_t GetCellWidth() const { return m_cellWidth; }
    int32_t GetCellHeight() const { return m_cellHeight; }

    virtual ~CBitmapFont();

protected:
    HDDIDEVICE m_device = 0;
    HDDISURFACE m_strip = 0;
    HDDISURFACE m_target = 0;
    int32_t m_penX = 0, m_penY = 0;
    int32_t m_cellWidth = 0;
    int32_t m_cellHeight = 0;
};

// The game's one font.
extern CBitmapFont g_font;
