/*
 * Tests a ground target against the running blasts and bursts it.
 */
#include "battle/ground_target.h"

#include "battle/managers.h"

int32_t BurstIfBlastReaches(CSprite& target) {
    const int32_t halfWidth = static_cast<int32_t>(target.GetWidth()) / 2;
    const int32_t halfHeight = static_cast<int32_t>(target.GetHeight()) / 2;
    const float cx = target.GetX() + static_cast<float>(halfWidth);
    const float cy = target.GetY() + static_cast<float>(halfHeight);
    // A 48 by 32 picture at (100, 400) is tested around (124, 416) with radius 24; the height
    // doesn't affect the radius.
    if (g_explosionManager.HitTest(cx, cy, static_cast<float>(halfWidth)) != 1) {
        return 0;
    }
    g_explosionManager.AddBlast(cx, cy);
    g_smallExplosionManager.Add(cx, cy);
    return 1;
}
