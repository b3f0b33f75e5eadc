/*
 * Keeps a fixed pool of puffs that borrow the template's frames, starting idle ones on Add and
 * taking them back once their Update reports 0.
 */
#include "battle/smoke_manager.h"

CSmokeManager::CSmokeManager() = default;

CSmokeManager::~CSmokeManager() = default;

int32_t CSmokeManager::Init(HDDIDEVICE device) {
    m_pool.Fill([device](CSmoke& puff) { puff.Init(device); });
    return CSmoke::Init(device);
}

int32_t CSmokeManager::Load() {
    const int32_t result = CSmoke::Load();
    if (result != 1) {
        return result;
    }
    m_pool.ForEachItem([this](CSmoke& puff) { puff.ShareFrames(this); });
    return 1;
}

void CSmokeManager::Add(float x, float y) {
    CSmoke* puff = m_pool.Take();
    if (puff == nullptr) {
        return;
    }
    puff->Start(x, y);
}

int32_t CSmokeManager::Update(float elapsedMs) {
    m_pool.Update(RetireRule::kEveryFinished, [elapsedMs](CSmoke& puff) { return puff.Update(elapsedMs) == 0; });
    return 1;
}

void CSmokeManager::Draw() {
    m_pool.ForEachActive([](CSmoke& puff) { puff.Draw(); });
}

void CSmokeManager::Clear() {
    // Nothing to undo on a cleared puff: Start resets the phase, the elapsed time and both
    // animations before it is used again.
    m_pool.Clear([](CSmoke&) {});
}
