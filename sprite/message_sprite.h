// CMessageSprite: a text sprite (or picture) that blinks with a period and reports the end of its
// duration; it beeps each time blinking shows it again.
#pragma once

#include <cstdint>

#include "sprite/text_sprite.h"

class CMessageSprite : public CTextSprite {
public:
    CMessageSprite() = default;

    // Restarts both timers and activates; the visibility is not changed. A period of 0 or less
    // does not blink.
    void Start(float blinkPeriod, float duration);
    void Stop() { m_active = 0; }
    // Advances the timers and blinks. 0 once active and past the duration, else 1.
    int32_t Update(float ms);
    // The beep, two copies at once. The library's result.
    int32_t LoadSound(const char* name);
    // Gives back the beep, then the surface.
    void Release();

    ~CMessageSprite() override;

protected:
    float m_blinkPeriod = 0;
    float m_duration = 0;
    float m_blinkTimer = 0;
    float m_elapsed = 0;
    int32_t m_active = 0;
    HSDISOUND m_beep = 0;
};
