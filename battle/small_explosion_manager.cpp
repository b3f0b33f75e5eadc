#include "battle/small_explosion_manager.h"

CSmallExplosionManager::CSmallExplosionManager() = default;

CSmallExplosionManager::~CSmallExplosionManager() = default;

int32_t CSmallExplosionManager::Init(HDDIDEVICE device)
{
    for (CAnimSprite& explosion : m_explosions) {
        explosion.CSprite::Init(device);
        m_freeExplosions.Push(&explosion);
    }
    return CSprite::Init(device);
}

int32_t CSmallExplosionManager::Load()
{
    const int32_t result = LoadFrames("SmallExplosion", 1, 13);
    if (result != 1) {
        return result;
    }
    for (CAnimSprite& explosion : m_explosions) {
        explosion.ShareFrames(this);
    }
    return 1;
}

void CSmallExplosionManager::Add(float x, float y)
{
    CAnimSprite* explosion = m_freeExplosions.Top();
    if (explosion == nullptr || !m_activeExplosions.PushBack(explosion)) {
        return;
    }
    m_freeExplosions.Pop();
    ++m_count;
    explosion->SetPosition(x, y);
    explosion->SetFrameTime(kFrameTime);
    explosion->Restart();
    explosion->SetMode(ANIM_PLAY_ONCE | ANIM_HIDE_AT_END);
    explosion->CentreHotSpot();
}

int32_t CSmallExplosionManager::Update(float elapsedMs)
{
    auto* node = m_activeExplosions.Begin();
    while (node != m_activeExplosions.End()) {
        CAnimSprite* explosion = node->item;
        explosion->Animate(elapsedMs);
        if (!explosion->IsVisible()) {
            m_freeExplosions.Push(explosion);
            node = m_activeExplosions.Erase(node);
            --m_count;
        } else {
            node = node->next;
        }
    }
    return 1;
}

void CSmallExplosionManager::Draw()
{
    for (auto* node = m_activeExplosions.Begin(); node != m_activeExplosions.End(); node = node->next) {
        node->item->Draw();
    }
}

CAnimSprite* CSmallExplosionManager::GetActive(int32_t index)
{
    for (auto* node = m_activeExplosions.Begin(); node != m_activeExplosions.End(); node = node->next) {
        if (index-- == 0) {
            return node->item;
        }
    }
    return nullptr;
}
