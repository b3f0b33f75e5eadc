/*
 * Blinks a sprite and times its display: Start resets both timers, and Update advances them and
 * toggles the visibility.
 */
#include "sprite/message_sprite.h"

CMessageSprite::~CMessageSprite() = default;

void CMessageSprite::Start(float blinkPeriod, float duration) {
    m_blinkTimer = 0;
    m_elapsed = 0;
    m_active = 1;
    m_blinkPeriod = blinkPeriod;
    m_duration = duration;
}

int32_t CMessageSprite::Update(float ms) {
    m_blinkTimer += ms;
    m_elapsed += ms;
    if (m_active == 0) return 1;
    if (m_blinkTimer > m_blinkPeriod && m_blinkPeriod > 0) {
        if (IsVisible() != 0) {
            SetVisible(0);
        } else {
            SetVisible(1);
            SDI_Play(m_beep, 0);
        }
        // The overshoot is dropped, not carried: with a period of 100 and 16 ms updates, the
        // toggle comes at 112 ms.
        m_blinkTimer = 0;
    }
    return m_elapsed > m_duration ? 0 : 1;
}

int32_t CMessageSprite::LoadSound(const char* name) { return SDI_LoadWav(name, 2, &m_beep); }

void CMessageSprite::Release() {
    SDI_ReleaseSound(&m_beep);
    CSprite::Release();
}
