#pragma once

#include <cstdint>

#include "sprite/sprite.h"

// The blast rule shared by cities and gun bases: a target on the ground is hit when a blast reaches
// the circle of half its width around the centre of the picture it shows; the hit target bursts
// there with a blast and a small explosion of its own.
// Returns 1 when the target was hit (and burst), else 0.
int32_t BurstIfBlastReaches(CSprite& target);
