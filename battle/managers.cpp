/*
 * Holds the one instance of each manager, constructed in declaration order.
 */
#include "battle/managers.h"

CMissileManager g_missileManager;
CExplosionManager g_explosionManager;
CSmallExplosionManager g_smallExplosionManager;
CSmokeManager g_smokeManager;
