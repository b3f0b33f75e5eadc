#include "battle/missile_manager.h"

CMissileManager::CMissileManager() = default;

CMissileManager::~CMissileManager() = default;

int32_t CMissileManager::Init(HDDIDEVICE device)
{
    for (CMissile& missile : m_missiles) {
        missile.CSprite::Init(device);
        m_freeMissiles.Push(&missile);
    }
    CSprite::Init(device);
    return 1;
}

int32_t CMissileManager::Load()
{
    const int32_t result = LoadFrames();
    if (result != 1) {
        return result;
    }
    for (CMissile& missile : m_missiles) {
        missile.ShareFrames(this);
    }
    return 1;
}

void CMissileManager::Release()
{
    CAnimSprite::Release();
}

CMissile* CMissileManager::Launch(float x0, float y0, float x1, float y1, int32_t hittable, float speed,
                                  int32_t explodes)
{
    CMissile* missile = m_freeMissiles.Top();
    if (missile == nullptr || !m_inFlight.PushBack(missile)) {
        return nullptr;
    }
    m_freeMissiles.Pop();
    ++m_inFlightCount;
    missile->SetEndCallback(nullptr, nullptr);
    missile->Start(static_cast<int32_t>(x0), static_cast<int32_t>(y0), static_cast<int32_t>(x1),
                   static_cast<int32_t>(y1), hittable, speed, explodes);
    return missile;
}

int32_t CMissileManager::Update(float ms)
{
    for (auto* node = m_inFlight.Begin(); node != m_inFlight.End(); node = node->next) {
        CMissile* missile = node->item;
        if (missile->Update(ms) != 1) {
            m_freeMissiles.Push(missile);
            m_inFlight.Erase(node);
            --m_inFlightCount;
            break;
        }
    }
    return 1;
}

void CMissileManager::Draw()
{
    for (auto* node = m_inFlight.Begin(); node != m_inFlight.End(); node = node->next) {
        node->item->CSprite::Draw();
    }
}

void CMissileManager::Clear()
{
    auto* node = m_inFlight.Begin();
    while (node != m_inFlight.End()) {
        CMissile* missile = node->item;
        missile->SetVisible(0);
        m_freeMissiles.Push(missile);
        node = m_inFlight.Erase(node);
        --m_inFlightCount;
    }
}

CMissile* CMissileManager::GetInFlight(int32_t index)
{
    for (auto* node = m_inFlight.Begin(); node != m_inFlight.End(); node = node->next) {
        if (index-- == 0) {
            return node->item;
        }
    }
    return nullptr;
}

void CMissileManager::SetSpeedAll(float speed)
{
    for (auto* node = m_inFlight.Begin(); node != m_inFlight.End(); node = node->next) {
        node->item->SetSpeed(speed);
    }
}
