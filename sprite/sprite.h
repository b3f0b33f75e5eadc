// CSprite: one picture in a media-library surface, placed at a float position and drawn onto the
// back buffer. A sprite owns its surface (Load, Create) or shows the surface of another sprite
// (ShareSurface); a lost surface is reloaded by name while drawing (Restore).
#pragma once

#include <cstdint>

#include "common/globals.h"

// Load modes.
constexpr int32_t LOAD_SYSTEM = 0;  // system memory
constexpr int32_t LOAD_VIDEO = 1;   // video memory, falling back to system memory
constexpr int32_t LOAD_AUTO = 2;    // video memory if g_useVideoMemory is 1, else system memory

class CSprite {
public:
    static constexpr int32_t LOAD_SYSTEM = ::LOAD_SYSTEM;
    static constexpr int32_t LOAD_VIDEO = ::LOAD_VIDEO;
    static constexpr int32_t LOAD_AUTO = ::LOAD_AUTO;
    static constexpr int32_t kNameSize = 64;  // image names hold at most 63 characters

    CSprite();
    // A sprite owns its surface: copies would give it back twice.
    CSprite(const CSprite&) = delete;
    CSprite& operator=(const CSprite&) = delete;

    // Stores the device, fetches its back buffer; position, hot spot and stretch back to 0.
    int32_t Init(HDDIDEVICE device);
    // Loads the bitmap resource into the sprite's own surface. 1, or the library's failure code
    // (after the box "failed <name>").
    int32_t Load(const char* name, int32_t mode);
    // An empty surface of its own, colour key on. Non-zero on success.
    int32_t Create(int32_t width, int32_t height);
    // Gives back the own surface; a sharing sprite releases nothing.
    void Release();

    void SetPosition(float x, float y);
    // Hot spot at the centre of the picture shown now (integer halves).
    void CentreHotSpot();
    void Move(float dx, float dy);
    float GetX() const { return m_x; }
    float GetY() const { return m_y; }
    uint32_t GetWidth() const;
    uint32_t GetHeight() const;

    void SetVisible(int32_t visible) { m_visible = visible; }
    int32_t IsVisible() const { return m_visible; }
    void SetColourKey(int32_t flag, uint32_t colour);
    void SetStretch(int32_t flag, float width, float height);

    // Shows other's picture: the end of other's sharing chain becomes the source.
    void ShareSurface(CSprite* other);
    // The surface of the sprite at the end of the sharing chain.
    HDDISURFACE GetSurface() const;
    // 1 if the point lies strictly inside the picture's rectangle.
    int32_t Contains(float px, float py) const;

    // Blits onto the back buffer; a lost surface is restored and blitted again once.
    void Draw();
    // Brings the picture back after its surface was lost. 1.
    virtual int32_t Restore();
    virtual ~CSprite();

protected:
    HDDIDEVICE m_device = 0;
    HDDISURFACE m_surface = 0;
    HDDISURFACE m_backBuffer = 0;
    float m_x = 0, m_y = 0;
    float m_left = 0, m_top = 0;
    int32_t m_halfWidth = 0, m_halfHeight = 0;
    int32_t m_stretch = 0;
    float m_stretchWidth = 0, m_stretchHeight = 0;
    int32_t m_shared = 0;
    char m_imageName[kNameSize] = {};
    int32_t m_visible = 1;
    int32_t m_loadMode = ::LOAD_SYSTEM;
    int32_t m_colourKey = 1;
    CSprite* m_source = nullptr;

private:
    void UpdateCorner();
    DDIRESULT Blit();
};
