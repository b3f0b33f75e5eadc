/*
 * Runs all blasts from a fixed pool. Init has to come first, since it fills the idle stack that
 * AddBlast takes from, and Load then lends the template's frames to the pool. Update retires
 * blasts that have ended, which frees them for AddBlast.
 */
#include "battle/explosion_manager.h"

#include <cmath>

CExplosionManager::CExplosionManager() = default;

CExplosionManager::~CExplosionManager() = default;

int32_t CExplosionManager::Init(HDDIDEVICE device) {
    m_pool.Fill([device](CExplosion& blast) { blast.CSprite::Init(device); });
    SDI_LoadWav("Explosion", 10, &m_explosionSound);
    return CSprite::Init(device);
}

int32_t CExplosionManager::Load() {
    const int32_t result = LoadFrames();
    if (result != 1) {
        return result;
    }
    m_pool.ForEachItem([this](CExplosion& blast) { blast.ShareFrames(this); });
    return 1;
}

void CExplosionManager::AddBlast(float x, float y) {
    CExplosion* blast = m_pool.Take();
    if (blast == nullptr) {
        return;
    }
    blast->Start(x, y);
    SDI_Play(m_explosionSound, 0);
}

int32_t CExplosionManager::Update(float elapsedMs) {
    m_pool.Update(RetireRule::kEveryFinished, [elapsedMs](CExplosion& blast) { return blast.Update(elapsedMs) != 1; });
    return 1;
}

void CExplosionManager::Draw() {
    m_pool.ForEachActive([](CExplosion& blast) { blast.CSprite::Draw(); });
}

int32_t CExplosionManager::HitTest(float x, float y, float radius) const {
    const bool hit = m_pool.AnyActive([x, y, radius](const CExplosion& blast) {
        const float dx = x - blast.GetX();
        const float dy = y - blast.GetY();
        const float distance = std::sqrt(dx * dx + dy * dy);
        // A blast of size 60 reaches 30 pixels from its centre, so with a radius of 10 it hits up
        // to a distance of 40.
        return distance - 0.5f * blast.GetSize() <= radius;
    });
    return hit ? 1 : 0;
}

void CExplosionManager::Release() {
    SDI_ReleaseSound(&m_explosionSound);
    // The pool's blasts borrow the template's frames, so only the template is released.
    CAnimSprite::Release();
}
