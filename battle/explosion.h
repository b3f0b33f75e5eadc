// One blast: a looping fireball, drawn scaled to its size, that grows from 10 pixels across to a
// little over 100 and shrinks back to nothing.
#pragma once

#include <cstdint>

#include "sprite/anim_sprite.h"

class CExplosion : public CAnimSprite {
public:
    static constexpr int32_t kGrowing = 1;
    static constexpr int32_t kShrinking = 2;
    static constexpr int32_t kFinished = 3;

    CExplosion();
    ~CExplosion() override;

    // Loads "EXPLOSION1".."EXPLOSION22" (the manager's template only).
    int32_t LoadFrames();
    // Begins a blast centred on (x, y), 10 pixels across. The animation goes on from the frame it
    // had reached.
    void Start(float x, float y);
    // 1 while the blast goes on, 0 once it has finished.
    int32_t Update(float elapsedMs);

    float GetSize() const { return m_size; }
    int32_t GetPhase() const { return m_phase; }

protected:
    float m_growthRate = 0.08f;
    float m_size = 10.0f;
    float m_maxSize = 100.0f;
    int32_t m_phase = kGrowing;
};
