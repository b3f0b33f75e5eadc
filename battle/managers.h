// The program-wide battlefield managers, single static objects.
#pragma once

#include "battle/explosion_manager.h"
#include "battle/missile_manager.h"
#include "battle/small_explosion_manager.h"
#include "battle/smoke_manager.h"

extern CMissileManager g_missileManager;
// Blasts that the plane, missiles, cities and gun bases are tested against.
extern CExplosionManager g_explosionManager;
extern CSmallExplosionManager g_smallExplosionManager;
// Flying missiles add their smoke here.
extern CSmokeManager g_smokeManager;
