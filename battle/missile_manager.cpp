/*
 * Flies missiles from a fixed pool behind one template that holds the shared pictures. Init fills
 * the free stack, so it must precede Load and Launch. Launch then moves a missile into flight, and
 * Update or Clear moves it back.
 */
#include "battle/missile_manager.h"

CMissileManager::CMissileManager() = default;

CMissileManager::~CMissileManager() = default;

int32_t CMissileManager::Init(HDDIDEVICE device) {
    m_pool.Fill([device](CMissile& missile) { missile.CSprite::Init(device); });
    CSprite::Init(device);
    return 1;
}

int32_t CMissileManager::Load() {
    const int32_t result = LoadFrames();
    if (result != 1) {
        return result;
    }
    m_pool.ForEachItem([this](CMissile& missile) { missile.ShareFrames(this); });
    return 1;
}

void CMissileManager::Release() { CAnimSprite::Release(); }

CMissile* CMissileManager::Launch(float x0, float y0, float x1, float y1, int32_t hittable, float speed,
                                  int32_t explodes) {
    CMissile* missile = m_pool.Take();
    if (missile == nullptr) {
        return nullptr;
    }
    // A reused missile may still carry the callback of its previous flight, which would otherwise
    // be called for this one.
    missile->SetEndCallback(nullptr, nullptr);
    missile->Start(static_cast<int32_t>(x0), static_cast<int32_t>(y0), static_cast<int32_t>(x1),
                   static_cast<int32_t>(y1), hittable, speed, explodes);
    return missile;
}

int32_t CMissileManager::Update(float ms) {
    // CMissile::Update returns 0 in the call that ends a flight, so anything but 1 marks the
    // missile for retirement.
    m_pool.Update(RetireRule::kFirstFinished, [ms](CMissile& missile) { return missile.Update(ms) != 1; });
    return 1;
}

void CMissileManager::Draw() {
    m_pool.ForEachActive([](CMissile& missile) { missile.CSprite::Draw(); });
}

void CMissileManager::Clear() {
    m_pool.Clear([](CMissile& missile) { missile.SetVisible(0); });
}

void CMissileManager::SetSpeedAll(float speed) {
    m_pool.ForEachActive([speed](CMissile& missile) { missile.SetSpeed(speed); });
}
