/*
 * Keeps one bitmap surface with a float position and a hot spot, and blits it to the back buffer
 * that Init fetches. Init comes first, because loading, creating and drawing use the handles it
 * stores. A sprite either owns its surface or follows m_source to the one that does, so size
 * queries and drawing go through GetSurface. When Draw finds the surface lost, Restore reloads it
 * with the name and mode that Load stored, and a borrower passes the request to its source.
 */
#include "sprite/sprite.h"

#include <cstdio>
#include <cstring>

#include "platform/win32.h"

CSprite::CSprite() = default;

CSprite::~CSprite() = default;

int32_t CSprite::Init(HDDIDEVICE device) {
    m_device = device;
    DDIDevice_GetBackBuffer(&m_backBuffer, device);
    m_x = m_y = 0;
    m_left = m_top = 0;
    m_halfWidth = m_halfHeight = 0;
    m_stretch = 0;
    return 1;
}

int32_t CSprite::Load(const char* name, int32_t mode) {
    m_loadMode = mode;
    if (name == nullptr) name = "";
    // Restore passes the stored name back in.
    if (name != m_imageName) std::snprintf(m_imageName, sizeof m_imageName, "%s", name);

    int32_t placement = mode;
    if (placement == LOAD_AUTO) placement = g_useVideoMemory == 1 ? LOAD_VIDEO : LOAD_SYSTEM;

    // 0 is not DDI_OK, so a system-memory request skips the first load and enters the same branch
    // as a failed video-memory load.
    DDIRESULT result = 0;
    if (placement == LOAD_VIDEO) result = DDISurface_LoadBitmap(m_imageName, DDI_VIDEO_MEMORY, m_device, &m_surface);
    if (result != DDI_OK) {
        result = DDISurface_LoadBitmap(m_imageName, DDI_SYSTEM_MEMORY, m_device, &m_surface);
        if (result != DDI_OK) {
            char text[16 + kNameSize];
            std::snprintf(text, sizeof text, "failed %s", m_imageName);
            MessageBoxA(nullptr, text, nullptr, MB_OK);
            return result;
        }
    }
    if (m_colourKey == 1)
        DDISurface_SetColourKey(0, m_surface);
    else
        DDISurface_RemoveColourKey(m_surface);
    return result;
}

int32_t CSprite::Create(int32_t width, int32_t height) {
    const DDIRESULT result = DDISurface_CreateSurface(width, height, 0, m_device, &m_surface);
    if (result != 0) {
        m_colourKey = 1;
        DDISurface_SetColourKey(0, m_surface);
    }
    return result;
}

void CSprite::Release() {
    if (m_shared == 0) DDISurface_Release(&m_surface);
}

// m_left and m_top are derived values: code that changes the position or the hot spot has to call
// this, or drawing and Contains use a stale corner.
void CSprite::UpdateCorner() {
    m_left = m_x - static_cast<float>(m_halfWidth);
    m_top = m_y - static_cast<float>(m_halfHeight);
}

void CSprite::SetPosition(float x, float y) {
    m_x = x;
    m_y = y;
    UpdateCorner();
}

// Measures the surface, so a picture must be loaded or shared first. A width of 33 gives 16; m_x
// stays put and the picture shifts around it.
void CSprite::CentreHotSpot() {
    m_halfWidth = static_cast<int32_t>(GetWidth() / 2);
    m_halfHeight = static_cast<int32_t>(GetHeight() / 2);
    UpdateCorner();
}

void CSprite::Move(float dx, float dy) {
    m_x += dx;
    m_y += dy;
    UpdateCorner();
}

uint32_t CSprite::GetWidth() const { return DDISurface_GetWidth(GetSurface()); }

uint32_t CSprite::GetHeight() const { return DDISurface_GetHeight(GetSurface()); }

void CSprite::SetColourKey(int32_t flag, uint32_t colour) {
    m_colourKey = flag;
    if (flag == 1)
        DDISurface_SetColourKey(colour, m_surface);
    else
        DDISurface_RemoveColourKey(m_surface);
}

void CSprite::SetStretch(int32_t flag, float width, float height) {
    m_stretch = flag;
    m_stretchWidth = width;
    m_stretchHeight = height;
}

void CSprite::ShareSurface(CSprite* other) {
    if (other == nullptr) return;
    CSprite* owner = other;
    while (owner->m_shared == 1) owner = owner->m_source;
    // Sharing oneself (directly or through a chain back to here) would close a loop.
    if (owner == this) return;
    // The end of the chain is stored, but that owner may start sharing later, which is why
    // GetSurface still walks.
    m_source = owner;
    m_surface = owner->m_surface;
    m_shared = 1;
}

HDDISURFACE CSprite::GetSurface() const {
    const CSprite* owner = this;
    while (owner->m_shared == 1) owner = owner->m_source;
    return owner->m_surface;
}

int32_t CSprite::Contains(float px, float py) const {
    const float width = static_cast<float>(GetWidth());
    const float height = static_cast<float>(GetHeight());
    // Edges do not count: with m_left 10 and width 32, px 10 and 42 are outside, 11 is inside.
    return (m_left < px && px < m_left + width && m_top < py && py < m_top + height) ? 1 : 0;
}

DDIRESULT CSprite::Blit() {
    const HDDISURFACE surface = GetSurface();
    if (m_stretch == 0)
        return DDISurface_Blit(static_cast<int32_t>(m_left), static_cast<int32_t>(m_top), nullptr, m_backBuffer,
                               surface);

    const uint32_t w = DDISurface_GetWidth(surface);
    const uint32_t h = DDISurface_GetHeight(surface);
    // The hot spot keeps its relative place when stretched: half 16 of width 32 gives 0.5, so a
    // stretch width of 100 at x 200 covers 150 to 250. An empty surface gives 0 instead of a
    // division by zero.
    const float fx = w != 0 ? static_cast<float>(m_halfWidth) / static_cast<float>(w) : 0.0f;
    const float fy = h != 0 ? static_cast<float>(m_halfHeight) / static_cast<float>(h) : 0.0f;
    const float left = m_x - fx * m_stretchWidth;
    const float top = m_y - fy * m_stretchHeight;
    RECT rect;
    rect.left = static_cast<LONG>(left);
    rect.top = static_cast<LONG>(top);
    rect.right = static_cast<LONG>(left + m_stretchWidth);
    rect.bottom = static_cast<LONG>(top + m_stretchHeight);
    return DDISurface_StretchBlit(&rect, nullptr, m_backBuffer, surface);
}

void CSprite::Draw() {
    if (m_visible == 0) return;
    if (Blit() != DDIERR_SURFACELOST) return;
    // One more blit at most: a surface that stays lost must not hold the frame.
    if (Restore() == 1 && m_visible != 0) Blit();
}

int32_t CSprite::Restore() {
    if (m_shared == 0) {
        char line[48 + kNameSize];
        std::snprintf(line, sizeof line, "CSprite::Restoring image %s\n", m_imageName);
        OutputDebugStringA(line);
        if (m_imageName[0] != '\0') {
            // Released first, because Load overwrites the handle in m_surface.
            DDISurface_Release(&m_surface);
            Load(m_imageName, m_loadMode);
        }
        return 1;
    }
    m_source->Restore();
    CSprite* owner = m_source;
    while (owner->m_shared == 1) owner = owner->m_source;
    m_source = owner;
    // The owner's reload may have given it a new handle, so the borrower's copy is refreshed.
    m_surface = owner->m_surface;
    return 1;
}
