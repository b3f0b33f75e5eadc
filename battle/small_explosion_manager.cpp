/*
 * Plays one-shot animations from a fixed pool that borrows the template's frames. Add sets an idle
 * one running, and Update advances it until it hides itself. Init and Load must come before the
 * first Add.
 */
#include "battle/small_explosion_manager.h"

CSmallExplosionManager::CSmallExplosionManager() = default;

CSmallExplosionManager::~CSmallExplosionManager() = default;

int32_t CSmallExplosionManager::Init(HDDIDEVICE device) {
    m_pool.Fill([device](CAnimSprite& explosion) { explosion.CSprite::Init(device); });
    return CSprite::Init(device);
}

int32_t CSmallExplosionManager::Load() {
    // The end number is exclusive: 1 to 13 loads pictures 1 to 12.
    const int32_t result = LoadFrames("SmallExplosion", 1, 13);
    if (result != 1) {
        return result;
    }
    m_pool.ForEachItem([this](CAnimSprite& explosion) { explosion.ShareFrames(this); });
    return 1;
}

void CSmallExplosionManager::Add(float x, float y) {
    CAnimSprite* explosion = m_pool.Take();
    if (explosion == nullptr) {
        return;
    }
    explosion->SetPosition(x, y);
    explosion->SetFrameTime(kFrameTime);
    explosion->Restart();
    // Hiding at the end is the sign Update tests for; without it the item would not return to the
    // pool.
    explosion->SetMode(ANIM_PLAY_ONCE | ANIM_HIDE_AT_END);
    explosion->CentreHotSpot();
}

int32_t CSmallExplosionManager::Update(float elapsedMs) {
    m_pool.Update(RetireRule::kEveryFinished, [elapsedMs](CAnimSprite& explosion) {
        explosion.Animate(elapsedMs);
        return !explosion.IsVisible();
    });
    return 1;
}

void CSmallExplosionManager::Draw() {
    m_pool.ForEachActive([](CAnimSprite& explosion) { explosion.Draw(); });
}
