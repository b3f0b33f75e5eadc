// One smoke puff: it billows in place (three frames back and forth) for 1.5 s while it slowly rises,
// then dissolves (seven frames once) while rising a little faster, and is gone. Its own sprite part
// only holds the device; the two phase animations are what is drawn.
#pragma once

#include <cstdint>

#include "sprite/anim_sprite.h"

class CSmoke : public CAnimSprite {
public:
    static constexpr int32_t kBillowing = 1;
    static constexpr int32_t kDissolving = 2;
    static constexpr int32_t kFinished = 3;

    CSmoke();
    ~CSmoke() override;

    // Sets up its own sprite part and both phases on the device. Returns 1.
    int32_t Init(HDDIDEVICE device);
    // Loads "Smoke1".."Smoke3" into the first phase and "Smoke3".."Smoke9" into the second. Returns 1.
    int32_t Load();
    // Borrows the template's frames, phase by phase.
    void ShareFrames(CSmoke* smokeTemplate);
    // Begins a puff centred on (x, y).
    void Start(float x, float y);
    // 1 while the puff lives, 0 once it has finished.
    int32_t Update(float elapsedMs);
    // Draws the current phase; nothing once finished.
    void Draw();
    // Releases the frames of both phases (only the template owns any).
    void Release();

    int32_t GetPhase() const { return m_phase; }
    float GetElapsed() const { return m_elapsed; }
    CAnimSprite& GetFirstPhase() { return m_firstPhase; }
    CAnimSprite& GetSecondPhase() { return m_secondPhase; }

protected:
    CAnimSprite m_firstPhase;
    CAnimSprite m_secondPhase;
    int32_t m_phase = kBillowing;
    float m_firstPhaseDuration = 1500.0f;
    float m_elapsed = 0.0f;
};
