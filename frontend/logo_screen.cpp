/*
 * Runs a timed show in phases: Update adds the elapsed milliseconds to one timer, compares it with
 * the limit of the current phase and resets it at each change, while Draw paints the state that is
 * left. Init has to load the logo before Start, which places it by its width. Missiles are handed
 * to g_missileManager; this code launches and draws them but does not advance them.
 */
#include "frontend/logo_screen.h"

#include "battle/managers.h"
#include "common/globals.h"
#include "common/random.h"

namespace {

constexpr int32_t kMissileHeights = 380;
constexpr float kMissileTargetBeyondEdge = 100;
constexpr float kSalvoSpeed = 0.1f;
constexpr float kStreamInterval = 300;
constexpr float kLogoSpeed = 0.05f;
constexpr float kLogoRestX = 100;
constexpr float kLogoY = 100;
constexpr float kLogoGap = 120;

}  // namespace

CLogoScreen::CLogoScreen() = default;

CLogoScreen::~CLogoScreen() = default;

int32_t CLogoScreen::Init(HDDIDEVICE device) {
    m_stars.Init(kStarCount, device);
    m_logo.Init(device);
    m_logo.Load("MissileLogo", LOAD_SYSTEM);
    m_logo.SetColourKey(0, 0);
    m_stars.SetVelocity(-0.01f, -0.3f, 0, 0);
    DDIDevice_GetBackBuffer(&m_backBuffer, device);
    return 1;
}

void CLogoScreen::Start() {
    m_phase = 1;
    m_timer = 0;
    m_salvoDelay = 2000;
    m_salvoTime = 3000;
    m_streamTime = 10000;
    m_logoTime = 15000;
    m_salvoSize = 5;
    m_logo.SetPosition(-kLogoGap - static_cast<float>(m_logo.GetWidth()), kLogoY);
}

void CLogoScreen::LaunchMissile(int32_t y, float speed) {
    // With a non-negative random number the start lies from -100 down to -199, so missiles
    // launched together do not enter in one column.
    const int32_t x0 = -100 - csg::rand() % 100;
    const float fy = static_cast<float>(y);
    g_missileManager.Launch(static_cast<float>(x0), fy, static_cast<float>(g_screenWidth) + kMissileTargetBeyondEdge,
                            fy, 0, speed, 0);
}

void CLogoScreen::StreamStep(float ms) {
    m_streamTimer += ms;
    // The surplus is dropped: at 16 ms a call the timer passes 300 on the 19th call (304) and
    // restarts at 0, not 4.
    if (m_streamTimer > kStreamInterval) {
        const int32_t y = csg::rand() % kMissileHeights;
        const float speed = static_cast<float>(csg::rand() % 10) * 0.01f + 0.05f;
        LaunchMissile(y, speed);
        m_streamTimer = 0;
    }
}

int32_t CLogoScreen::Update(float ms) {
    m_timer += ms;
    m_stars.Update(ms);

    switch (m_phase) {
        case 1:
            if (m_timer > m_salvoDelay) {
                m_phase = 2;
                for (int32_t i = 0; i < m_salvoSize; ++i) LaunchMissile(csg::rand() % kMissileHeights, kSalvoSpeed);
                m_timer = 0;
            }
            break;
        case 2:
            if (m_timer > m_salvoTime) {
                m_phase = 3;
                m_timer = 0;
            }
            break;
        case 3:
            if (m_timer > m_streamTime) {
                m_phase = 4;
                m_timer = 0;
            } else {
                StreamStep(ms);
            }
            break;
        case 4:
            // Holding the timer at 0 during the slide makes m_logoTime count from the arrival. A
            // logo 200 wide starts at -320 and covers 420 pixels at 0.05 per ms, about 8400 ms,
            // during which no stream missiles start.
            if (m_logo.GetX() < kLogoRestX) {
                m_logo.Move(ms * kLogoSpeed, 0);
                m_timer = 0;
            } else {
                StreamStep(ms);
                if (m_timer > m_logoTime) return 0;
            }
            break;
        default: break;
    }
    return 1;
}

void CLogoScreen::Draw() {
    DDISurface_ColourBlit(0, nullptr, m_backBuffer);
    m_stars.Draw();
    g_smokeManager.Draw();
    g_missileManager.Draw();
    if (m_phase == 4) m_logo.Draw();
}

void CLogoScreen::Release() {
    m_stars.Release();
    m_logo.Release();
}
