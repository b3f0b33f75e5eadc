#include "battle/smoke_manager.h"

CSmokeManager::CSmokeManager() = default;

CSmokeManager::~CSmokeManager() = default;

int32_t CSmokeManager::Init(HDDIDEVICE device)
{
    for (CSmoke& puff : m_puffs) {
        puff.Init(device);
        m_freePuffs.Push(&puff);
    }
    return CSmoke::Init(device);
}

int32_t CSmokeManager::Load()
{
    const int32_t result = CSmoke::Load();
    if (result != 1) {
        return result;
    }
    for (CSmoke& puff : m_puffs) {
        puff.ShareFrames(this);
    }
    return 1;
}

void CSmokeManager::Add(float x, float y)
{
    CSmoke* puff = m_freePuffs.Top();
    if (puff == nullptr || !m_activePuffs.PushBack(puff)) {
        return;
    }
    m_freePuffs.Pop();
    ++m_count;
    puff->Start(x, y);
}

int32_t CSmokeManager::Update(float elapsedMs)
{
    auto* node = m_activePuffs.Begin();
    while (node != m_activePuffs.End()) {
        CSmoke* puff = node->item;
        if (puff->Update(elapsedMs) == 0) {
            m_freePuffs.Push(puff);
            node = m_activePuffs.Erase(node);
            --m_count;
        } else {
            node = node->next;
        }
    }
    return 1;
}

void CSmokeManager::Draw()
{
    for (auto* node = m_activePuffs.Begin(); node != m_activePuffs.End(); node = node->next) {
        node->item->Draw();
    }
}

void CSmokeManager::Clear()
{
    auto* node = m_activePuffs.Begin();
    while (node != m_activePuffs.End()) {
        m_freePuffs.Push(node->item);
        node = m_activePuffs.Erase(node);
        --m_count;
    }
}

CSmoke* CSmokeManager::GetActive(int32_t index)
{
    for (auto* node = m_activePuffs.Begin(); node != m_activePuffs.End(); node = node->next) {
        if (index-- == 0) {
            return node->item;
        }
    }
    return nullptr;
}
