// The battlefield at full load, in a steady scene: 200 missiles in flight that blasts cannot hit and
// that do not reach their targets, 1000 smoke puffs from their trails, 128 blasts near full size, 32
// small explosions, 80 stars, five cities and two gun bases, updated and drawn into the back buffer
// in the game's order, 10 ms per frame. Every 20 frames Refresh puts the scene back (missiles
// launched again from the top edge, blasts again at 90 pixels, small explosions from their first
// frame), so the load stays the same however long a run is.
//
// Needs the display set up (g_device, g_backBuffer). The managers are program-wide objects set up
// once: make one scene for the whole run.
#pragma once

#include <cstdint>

#include "battle/city.h"
#include "battle/gun_base.h"
#include "sprite/star_field.h"

class CBattlefieldScene {
public:
    static constexpr float kFrameMs = 10.0f;
    static constexpr int32_t kFramesPerScene = 20;

    // Loads the pictures (exits with a message when they are missing) and lets the trails fill the
    // smoke pool.
    CBattlefieldScene();
    ~CBattlefieldScene();

    void Refresh();
    void Update();
    void Draw();

private:
    CStarField m_stars;
    CCity m_cities[5];
    CGunBase m_gunBases[2];
};
