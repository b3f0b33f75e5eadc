// One missile in flight: an enemy missile, a counter-missile or a missile crossing the logo screen.
// It flies straight from its start to its target at a constant speed, shows one of 36 direction
// pictures, drops smoke puffs and, at the end of its flight, may burst into a blast and a small
// explosion and tells its owner through the end callback.
#pragma once

#include <cstdint>

#include "sprite/anim_sprite.h"

// Called once when a flight ends: hit is 1 when a blast destroyed the missile, else 0.
using MissileEndCallback = void (*)(void* context, int32_t hit);

class CMissile : public CAnimSprite {
public:
    // 180 / (22 / 7): degrees per radian as the game reckons them.
    static constexpr double kDegreesPerRadian = 57.27272727272727;
    static constexpr int32_t kFrameCount = 36;

    CMissile();
    ~CMissile() override;

    // Loads the 36 direction pictures "Missile0".."Missile35" (the manager's template only).
    int32_t LoadFrames();

    // Begins a flight from (x0, y0) to (x1, y1); ignored while the missile is in flight.
    void Start(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t hittable, float speed, int32_t explodes);
    // Re-aims a missile in flight at its target from where it stands, at a new speed.
    void SetSpeed(float speed);
    void SetEndCallback(MissileEndCallback callback, void* context);

    // 1 while it flies on (or is idle), 0 in the call in which its flight ended.
    int32_t Update(float ms);

    // Degrees clockwise from straight up, 0 <= heading < 360, from (x0, y0) towards (x1, y1).
    static float Heading(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
    // The direction picture (0..35) for a heading: its whole tens of degrees.
    static int32_t FrameForHeading(float heading);

    float GetHeading() const { return m_heading; }
    int32_t GetFrame() const { return m_frame; }
    float GetSpeed() const { return m_speed; }
    float GetFlightTime() const { return m_flightTime; }
    float GetElapsed() const { return m_elapsed; }
    float GetSmokeInterval() const { return m_smokeInterval; }
    int32_t GetTargetX() const { return m_targetX; }
    int32_t GetTargetY() const { return m_targetY; }
    int32_t IsHittable() const { return m_hittable; }
    int32_t Explodes() const { return m_explodes; }

protected:
    float m_heading = 0.0f;
    int32_t m_startX = 0;
    int32_t m_startY = 0;
    int32_t m_targetX = 0;
    int32_t m_targetY = 0;
    float m_velocityX = 0.0f;
    float m_velocityY = 0.0f;
    int32_t m_frame = 0;
    float m_speed = 0.0f;
    float m_flightTime = 0.0f;
    float m_elapsed = 0.0f;
    float m_smokeInterval = 9000.0f;
    float m_smokeTimer = 0.0f;
    MissileEndCallback m_endCallback = nullptr;
    void* m_callbackContext = nullptr;
    int32_t m_hittable = 0;
    int32_t m_explodes = 0;
};
