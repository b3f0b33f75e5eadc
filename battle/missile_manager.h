// Owner of every missile: a pool of 200 that share the template's 36 direction pictures, the stack of
// the free ones and the list of those in flight, in launch order. The base missile is the template:
// it owns the frames and is never started, advanced or drawn.
#pragma once

#include <cstdint>

#include "battle/item_pool.h"
#include "battle/missile.h"

class CMissileManager : public CMissile {
public:
    static constexpr int32_t kPoolSize = 200;

    CMissileManager();
    ~CMissileManager() override;

    // All 200 pool missiles onto the free stack (missile 199 on top), then the template. Returns 1.
    int32_t Init(HDDIDEVICE device);
    // Loads the frames into the template and lets every pool missile share them.
    int32_t Load();
    void Release();

    // Launches a free missile; nullptr when all 200 are in flight. The coordinates are truncated
    // toward zero. The missile has no end callback: set one right after if needed.
    CMissile* Launch(float x0, float y0, float x1, float y1, int32_t hittable, float speed, int32_t explodes);
    // Advances the missiles in flight in launch order; retires at most one (the first whose flight
    // ended) per call, and the younger missiles wait for the next call. Returns 1.
    int32_t Update(float ms);
    // Draws every missile in flight, oldest first.
    void Draw();
    // Retires every missile in flight at once: no callback, no blast.
    void Clear();
    // Re-aims every missile in flight at the new speed.
    void SetSpeedAll(float speed);

    int32_t GetCount() const { return m_pool.GetActiveCount(); }
    int32_t GetFreeCount() const { return m_pool.GetIdleCount(); }
    // Pool missile by index (0..199), for callers that inspect the pool.
    CMissile& GetMissile(int32_t index) { return m_pool.GetItem(index); }
    const CMissile& GetMissile(int32_t index) const { return m_pool.GetItem(index); }
    // The index-th missile in flight in launch order (0 is the oldest), or nullptr.
    CMissile* GetInFlight(int32_t index) { return m_pool.GetActive(index); }
    const CMissile* GetInFlight(int32_t index) const { return m_pool.GetActive(index); }

private:
    CItemPool<CMissile, kPoolSize> m_pool;
};
