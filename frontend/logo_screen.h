// The logo screen: 100 stars drifting left on a black sky, a salvo of five missiles crossing from
// left to right after 2 s, then a stream of single missiles; the logo "MissileLogo" slides in from the
// left and, once it has rested for 15 s, the screen is finished. The missiles belong to the
// program-wide missile manager; they neither explode nor can be hit.
#pragma once

#include <cstdint>

#include "sprite/sprite.h"
#include "sprite/star_field.h"

class CLogoScreen {
public:
    static constexpr int32_t kStarCount = 100;

    CLogoScreen();
    virtual ~CLogoScreen();

    // Stars, the logo (drawn opaque), the back buffer. Returns 1.
    int32_t Init(HDDIDEVICE device);
    // Begins a showing: phase 1, timer 0, the logo just beyond the left edge. The stream timer
    // carries over from the previous showing.
    void Start();
    // 1 while running, 0 once the logo has rested for the logo time (and on every later call).
    int32_t Update(float ms);
    // Clears the back buffer; stars, smoke, missiles, and in phase 4 the logo.
    void Draw();
    void Release();

    int32_t GetPhase() const { return m_phase; }
    float GetTimer() const { return m_timer; }
    float GetStreamTimer() const { return m_streamTimer; }
    const CSprite& GetLogo() const { return m_logo; }

private:
    // Launches one missile flying right at height y from a random start left of the screen.
    void LaunchMissile(int32_t y, float speed);
    void StreamStep(float ms);

    CStarField m_stars;
    CSprite m_logo;
    HDDISURFACE m_backBuffer = 0;
    int32_t m_phase = 1;
    float m_timer = 0;
    float m_salvoDelay = 2000;
    float m_salvoTime = 3000;
    float m_streamTime = 10000;
    float m_logoTime = 15000;
    int32_t m_salvoSize = 5;
    float m_streamTimer = 0;
};
