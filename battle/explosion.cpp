/*
 * Runs a blast through its phases: Start resets a pooled blast for reuse, and Update grows it,
 * shrinks it and then reports the end.
 */
#include "battle/explosion.h"

CExplosion::CExplosion() = default;

CExplosion::~CExplosion() = default;

int32_t CExplosion::LoadFrames() { return CAnimSprite::LoadFrames("EXPLOSION", 1, 23); }

void CExplosion::Start(float x, float y) {
    m_growthRate = 0.08f;
    m_size = 10.0f;
    m_maxSize = 100.0f;
    m_phase = kGrowing;
    SetPosition(x, y);
    CentreHotSpot();
    SetFrameTime(30.0f);
    SetStretch(1, 10.0f, 10.0f);
}

int32_t CExplosion::Update(float elapsedMs) {
    Animate(elapsedMs);
    switch (m_phase) {
        case kGrowing:
            SetStretch(1, m_size, m_size);
            // At 0.08 pixels per millisecond, growing from 10 to 100 takes about 1125 ms and
            // shrinking to nothing about 1250 ms.
            m_size += elapsedMs * m_growthRate;
            if (m_size > m_maxSize) {
                m_phase = kShrinking;
            }
            return 1;
        case kShrinking:
            SetStretch(1, m_size, m_size);
            m_size -= elapsedMs * m_growthRate;
            if (m_size <= 0.0f) {
                // This call still returns 1; the next returns 0.
                m_phase = kFinished;
            }
            return 1;
        default: return 0;
    }
}
