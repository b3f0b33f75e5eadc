// Owner of every blast: a pool of 128 that share the template's frames, the stack of the idle ones,
// the list of the running ones in start order, and the explosion sound. It answers the hit test for
// everything a blast can destroy. The base blast is the template: never started, updated or drawn.
#pragma once

#include <cstdint>

#include "battle/explosion.h"
#include "battle/item_pool.h"

class CExplosionManager : public CExplosion {
public:
    static constexpr int32_t kPoolSize = 128;

    CExplosionManager();
    ~CExplosionManager() override;

    // All 128 blasts onto the free stack, loads the "Explosion" sound (10 copies), then the
    // template's sprite set-up, whose result it returns.
    int32_t Init(HDDIDEVICE device);
    // Loads the frames into the template and lets every blast share them.
    int32_t Load();
    // Starts a blast centred on (x, y) and plays the explosion sound; nothing when all 128 run.
    void AddBlast(float x, float y);
    // Advances every running blast once and returns the finished ones to the pool. Returns 1.
    int32_t Update(float elapsedMs);
    // Draws the running blasts, oldest first.
    void Draw();
    // 1 if some running blast touches the circle of that radius around (x, y): its distance from
    // the blast's centre less half the blast's size is at most the radius.
    int32_t HitTest(float x, float y, float radius) const;
    int32_t GetCount() const { return m_pool.GetActiveCount(); }
    // Gives back the sound and the frame surfaces.
    void Release();

    HSDISOUND GetSound() const { return m_explosionSound; }
    // Pool blast by index (0..127), for callers that inspect the pool.
    CExplosion& GetBlast(int32_t index) { return m_pool.GetItem(index); }
    const CExplosion& GetBlast(int32_t index) const { return m_pool.GetItem(index); }
    // The index-th running item in start order (0 is the oldest), or nullptr.
    CExplosion* GetActive(int32_t index) { return m_pool.GetActive(index); }
    const CExplosion* GetActive(int32_t index) const { return m_pool.GetActive(index); }

private:
    CItemPool<CExplosion, kPoolSize> m_pool;
    HSDISOUND m_explosionSound = 0;
};
