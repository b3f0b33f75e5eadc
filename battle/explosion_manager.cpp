#include "battle/explosion_manager.h"

#include <cmath>

CExplosionManager::CExplosionManager() = default;

CExplosionManager::~CExplosionManager() = default;

int32_t CExplosionManager::Init(HDDIDEVICE device)
{
    for (CExplosion& blast : m_blasts) {
        blast.CSprite::Init(device);
        m_freeBlasts.Push(&blast);
    }
    SDI_LoadWav("Explosion", 10, &m_explosionSound);
    return CSprite::Init(device);
}

int32_t CExplosionManager::Load()
{
    const int32_t result = LoadFrames();
    if (result != 1) {
        return result;
    }
    for (CExplosion& blast : m_blasts) {
        blast.ShareFrames(this);
    }
    return 1;
}

void CExplosionManager::AddBlast(float x, float y)
{
    CExplosion* blast = m_freeBlasts.Top();
    if (blast == nullptr || !m_activeBlasts.PushBack(blast)) {
        return;
    }
    m_freeBlasts.Pop();
    ++m_count;
    blast->Start(x, y);
    SDI_Play(m_explosionSound, 0);
}

int32_t CExplosionManager::Update(float elapsedMs)
{
    auto* node = m_activeBlasts.Begin();
    while (node != m_activeBlasts.End()) {
        CExplosion* blast = node->item;
        if (blast->Update(elapsedMs) != 1) {
            m_freeBlasts.Push(blast);
            node = m_activeBlasts.Erase(node);
            --m_count;
        } else {
            node = node->next;
        }
    }
    return 1;
}

void CExplosionManager::Draw()
{
    for (auto* node = m_activeBlasts.Begin(); node != m_activeBlasts.End(); node = node->next) {
        node->item->CSprite::Draw();
    }
}

int32_t CExplosionManager::HitTest(float x, float y, float radius)
{
    for (auto* node = m_activeBlasts.Begin(); node != m_activeBlasts.End(); node = node->next) {
        const CExplosion* blast = node->item;
        const float dx = x - blast->GetX();
        const float dy = y - blast->GetY();
        const float distance = std::sqrt(dx * dx + dy * dy);
        if (distance - 0.5f * blast->GetSize() <= radius) {
            return 1;
        }
    }
    return 0;
}

void CExplosionManager::Release()
{
    SDI_ReleaseSound(&m_explosionSound);
    CAnimSprite::Release();
}

CExplosion* CExplosionManager::GetActive(int32_t index)
{
    for (auto* node = m_activeBlasts.Begin(); node != m_activeBlasts.End(); node = node->next) {
        if (index-- == 0) {
            return node->item;
        }
    }
    return nullptr;
}
